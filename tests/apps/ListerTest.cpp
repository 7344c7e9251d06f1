// The embedded-archive lister's containers over the null backend: the archive
// the program carries is listed at start, a selected name shows its bytes or why
// it cannot be shown, and a small, missing or damaged archive shows nothing.
#include "AppRig.h"
#include "KeelUnzip.h"
#include "keel/Resource.h"
#include "wvMainForm_1E14480.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// The fixture can swap the archive that the program finds as its resource. Carry has to be called
// before Start, because the archive is read and listed at start.
class TListerTest : public apptest::TProgramTest<TClassMainForm_1E14480> {
protected:
    void TearDown() override
    {
        TProgramTest::TearDown();
        // The registration outlasts the test, so without this line a later test in the same
        // process would find the bytes given to Carry.
        keel::RegisterResource(EmbeddedArchiveType, EmbeddedArchiveName, Carried); // what the program carries
    }
    // Puts bytes in place of the carried archive for this test.
    void Carry(std::string_view bytes)
    {
        // The bytes are kept in a member, not a local, so that they last as long as the fixture
        // while the registration refers to this archive.
        Replacement.assign(bytes.begin(), bytes.end());
        keel::RegisterResource(EmbeddedArchiveType, EmbeddedArchiveName, Replacement);
    }
    void SelectName(int32_t item) { Backend.Select(Form->ListBox->Handle(), item); }
    bool ShowsNothing()
    {
        return Items(Form->ListBox).empty() && Rows(Form->StringTable).empty() && Shown(Form->StatusBar).empty() &&
               Shown(Form->Memo).empty();
    }

    // This initializer runs when the fixture is built, before a test body can call Carry, so it
    // holds the program's own archive. It is a view of those bytes, not a copy.
    const std::span<const uint8_t> Carried = keel::FindResourceBytes(EmbeddedArchiveType, EmbeddedArchiveName);
    std::vector<uint8_t> Replacement;
};

// The repository files that the build zips into the carried archive.
std::vector<std::string> CarriedFiles()
{
    // The expected names come from the source tree at run time. A file added there after the
    // archive was built makes the two lists differ.
    const fs::path root = QUILLON_SOURCE_DIR;
    std::vector<std::string> names = {"README.md"};
    for (const auto& [folder, extension] : {std::pair{"decoder", ".cpp"}, std::pair{"element", ".h"}})
        for (const auto& item : fs::directory_iterator(root / folder))
            if (item.path().extension() == extension)
                names.push_back(folder + std::string("\\") + item.path().filename().string());
    // A directory is read in no specified order, so the names are sorted here and the listed ones
    // in the test.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(TListerTest, ListsTheArchiveItCarriesAtStart)
{
    // More than 100 bytes are needed, since an archive of exactly 100 is treated as empty.
    ASSERT_GT(Carried.size(), 100u) << "the program carries its archive as resource 100 \"STREAM0\"";
    Start();
    // This is a copy because it is sorted further down. The comparison with the rows has to come
    // first, as sorting breaks the pairing of item k with row k.
    std::vector<std::string> listed = Items(Form->ListBox);
    ASSERT_EQ(Rows(Form->StringTable).size(), listed.size());
    for (size_t k = 0; k < listed.size(); ++k)
        EXPECT_EQ(Rows(Form->StringTable)[k].at(4), listed[k]); // row k describes item k
    std::sort(listed.begin(), listed.end());
    const std::vector<std::string> files = CarriedFiles();
    EXPECT_EQ(listed, files);

    // Folders that hold files directly: decoder\ and element\. A stream has no name.
    const std::string status = Shown(Form->StatusBar);
    EXPECT_TRUE(status.starts_with("Folder count - 2  FileCount - " + std::to_string(files.size()) + "   ")) << status;
    EXPECT_TRUE(status.ends_with("%   ")) << status;
    EXPECT_EQ(Shown(Form->Memo), "");
}

TEST_F(TListerTest, SelectingANameShowsItsBytes)
{
    Start();
    const auto& names = Items(Form->ListBox);
    const auto readme = std::find(names.begin(), names.end(), "README.md");
    const auto header = std::find(names.begin(), names.end(), "element\\wvUnZIP.h");
    // Both names must be found before the iterators become item numbers: the distance to end()
    // would select an item past the last one.
    ASSERT_NE(readme, names.end());
    ASSERT_NE(header, names.end());
    const fs::path root = QUILLON_SOURCE_DIR;
    // The third case returns to the first file after another was shown, so text left over or
    // appended from the previous selection would be noticed.
    const struct {
        const char* what;
        int32_t item;
        fs::path file;
    } cases[] = {
        {"stored", static_cast<int32_t>(readme - names.begin()), root / "README.md"},
        {"deflated", static_cast<int32_t>(header - names.begin()), root / "element" / "wvUnZIP.h"},
        {"stored again", static_cast<int32_t>(readme - names.begin()), root / "README.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SelectName(c.item);
        EXPECT_EQ(Shown(Form->Memo), apptest::ReadFile(c.file));
    }
}

TEST_F(TListerTest, LaysOutTheListTextPaneAndTable)
{
    Start();
    EXPECT_EQ(Form->MainForm->Handle()->Bounds, (ui::TRect{448, 340, 1024, 400}));
    EXPECT_EQ(Form->MainForm->Handle()->Text, "Quillon v1.0");
    EXPECT_EQ(Form->MainForm->Handle()->Desc.Icon, "APPMARK");
    // No rows at the top: the middle band starts at the margin.
    EXPECT_EQ(Bounds(Form->StringTable), (ui::TRect{5, 304, 1014, 71}));
    // The height works out as 285, so the list ends at 5 + 285 = 290, which is 14 above the table
    // at 304. Across, it ends at 5 + 371 = 376, again 14 before the text pane at 390.
    EXPECT_EQ(Bounds(Form->ListBox), (ui::TRect{5, 5, 371, 304 - 5 - 4 - 5 - 5}));
    EXPECT_EQ(Bounds(Form->Memo).Left, 390);
    // 1019 is the right edge of the table, 5 + 1014, so the text pane ends flush with it at a
    // width of 629.
    EXPECT_EQ(Bounds(Form->Memo).Width, 1019 - 390);
    EXPECT_EQ(Backend.Find(ui::TControlKind::Panel), nullptr);
    EXPECT_EQ(Backend.Find(ui::TControlKind::Button), nullptr);
    const std::vector<std::pair<std::string, int>> columns = {
        {"Date/Time", 120}, {"FileSize", 80}, {"CompSize", 80}, {"Ratio", 40}, {"FileName", 500}};
    EXPECT_EQ(Form->StringTable->Handle()->Columns, columns);
}

TEST_F(TListerTest, ASmallOrMissingArchiveLeavesTheWindowEmpty)
{
    const std::string emptyArchive = ziptest::TZipBuilder().BuildString(); // 22 bytes: the end record alone
    // The end record takes 22 bytes and the comment 78, which gives exactly 100, the largest size
    // tried here that still shows nothing.
    const std::string hundred = ziptest::TZipBuilder().ArchiveComment(std::string(100 - 22, 'c')).BuildString();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"missing", ""}, {"an empty archive", emptyArchive}, {"100 bytes", hundred}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Carry(c.bytes);
        Start();
        EXPECT_TRUE(ShowsNothing());
        // The window goes before the next round registers other bytes and starts again.
        Form.reset();
        core::ResetDelivery();
        core::TStartList::Reset();
    }
    EXPECT_EQ(hundred.size(), 100u);
}

TEST_F(TListerTest, AnEntryThatCannotBeExtractedShowsWhyInPlaceOfThePreviousText)
{
    std::string damaged =
        ziptest::TZipBuilder().Stored("good.txt", "good").Stored("bad.txt", std::string(100, 'c')).BuildString();
    // The sum skips the first local header (30), "good.txt" (8), its data (4), the second header
    // (30) and "bad.txt" (7). Index 79 is thus the first data byte, which turns from 'c' into 'C'.
    damaged[30 + 8 + 4 + 30 + 7] ^= 0x20; // a byte of bad.txt's data: its CRC no longer matches
    Carry(damaged);
    Start();
    ASSERT_EQ(Items(Form->ListBox), (std::vector<std::string>{"good.txt", "bad.txt"}));
    SelectName(0);
    ASSERT_EQ(Shown(Form->Memo), "good");
    SelectName(1);
    EXPECT_EQ(Shown(Form->Memo), std::string(UnZipErrorText(ZipErrCrc)) +
                                     ": bad.txt: its data do not match their checksum (CRC): the archive is damaged");
    // Going back shows that the error text does not stick and that the failure leaves the other
    // entry readable.
    SelectName(0);
    EXPECT_EQ(Shown(Form->Memo), "good");
}

TEST_F(TListerTest, FreesItsElementsInReverseOrder)
{
    Start();
    // Calls logged up to here belong to the start, so only those after this index are examined.
    const size_t before = Backend.Calls.size();
    Form.reset();
    std::vector<std::string> destroyed;
    for (size_t k = before; k < Backend.Calls.size(); ++k)
        if (Backend.Calls[k].starts_with("Destroy "))
            destroyed.push_back(Backend.Calls[k].substr(8, Backend.Calls[k].find('#') - 8));
    const std::vector<std::string> expected = {"Edit", "Splitter", "StringTable", "StatusBar",
                                               "Memo", "Splitter", "ListBox",     "MainWindow"};
    EXPECT_EQ(destroyed, expected);
    EXPECT_EQ(ClassMainForm_1E14480, nullptr);
}

} // namespace

TEST_F(TListerTest, SortsAndFindsTheRowsItWasGivenOneByOne)
{
    // The sizes 500, 20 and 100 are chosen so that neither sorted order equals the order in the
    // archive.
    Carry(ziptest::TZipBuilder()
              .Stored("b10.txt", std::string(500, 'b'))
              .Stored("sub/a.txt", std::string(20, 'a'))
              .Stored("B2.txt", std::string(100, 'c'))
              .BuildString());
    Start();
    ASSERT_EQ(Rows(Form->StringTable).size(), 3u);
    // Column 4 sorts by the whole name with its folder, so sub\a.txt comes last, under "s" and not
    // under "a".
    Backend.ClickHeader(Form->StringTable->Handle(), 4);
    EXPECT_EQ(Items(Form->ListBox), std::vector<std::string>({"B2.txt", "b10.txt", "sub\\a.txt"}));
    // Column 1 sorts sizes as numbers, 20, 100, 500. Compared as text, "100" would come before
    // "20".
    Backend.ClickHeader(Form->StringTable->Handle(), 1);
    EXPECT_EQ(Items(Form->ListBox), std::vector<std::string>({"sub\\a.txt", "B2.txt", "b10.txt"}));
    EXPECT_EQ(Rows(Form->StringTable)[0].at(4), "sub\\a.txt");

    ASSERT_TRUE(Backend.PressKey(Form->ListBox->Handle(), "Ctrl+F"));
    // The pattern has to match from the start of the name and ignores case: B2.txt stays, while
    // sub\a.txt goes although it contains a "b".
    Backend.Type(Form->FindBox->Handle(), "b*");
    EXPECT_EQ(Items(Form->ListBox), std::vector<std::string>({"B2.txt", "b10.txt"}));
    EXPECT_TRUE(Shown(Form->StatusBar).starts_with("2 of 3 entries")) << Shown(Form->StatusBar);
    // Item 1 is counted in the filtered view, where it is b10.txt. In the full view, sorted by
    // size, it would be B2.txt with its 100 bytes.
    SelectName(1);
    EXPECT_EQ(Shown(Form->Memo), std::string(500, 'b')) << "the preview follows the view";
}
