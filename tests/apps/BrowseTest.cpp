// The browser's ways of looking at an archive, driven as a user would over the null
// backend: header clicks, the find box, the folder view, picking rows, the menu.
#include "AppRig.h"

#include "wvChildPanel_180D280.h"
#include "wvChildPanel_180D330.h"
#include "wvMainForm_2164860.h"
#include <algorithm>

using apptest::WriteFile;

namespace {

// Drives the archive browser as a user would, on the null backend, and compares what its controls
// then show or what lands on disk. A test builds a small zip in memory, and StartWith writes it
// out, starts the main container and loads the file through the open dialog. Answers to dialogs
// are queued in Backend before the action that asks for them. Extracting, testing and opening
// finish on a worker, so those tests pump messages with PumpUntil before they look; sorting,
// finding and folder moves are checked straight after the action.
class TBrowseTest : public apptest::TProgramTest<TClassMainForm_2164860> {
protected:
    // Needs Start() first, as Form is null until then. The static_cast is not checked at run time,
    // so the panel's child must really be of this class.
    TClassChildPanel_180D280& ArchiveRow()
    {
        return *static_cast<TClassChildPanel_180D280*>(Form->ChildPanel_180D280->Child());
    }
    TClassChildPanel_180D330& FolderRow()
    {
        return *static_cast<TClassChildPanel_180D330*>(Form->ChildPanel_180D330->Child());
    }

    // Starts the browser with the archive chosen in the open dialog.
    void StartWith(std::string_view archive)
    {
        // ThisTestDir empties and recreates the folder at each call, so a later call in the same
        // test also removes a.zip from disk.
        const auto path = WriteFile(apptest::ThisTestDir() / "a.zip", archive);
        Start();
        // Queued before the click, because the dialog takes its answer while the click is being
        // handled.
        Backend.OpenAnswers.push_back(path.string());
        Backend.Click(ArchiveRow().ButtonLoad->Handle());
    }
    ui::THandle List() { return Form->ListBox->Handle(); }
    ui::THandle Table() { return Form->StringTable->Handle(); }
    // The names as the table shows them.
    std::vector<std::string> TableNames()
    {
        std::vector<std::string> names;
        // Column 4 holds the name, the same index the sort test clicks. With at(), a row with
        // fewer cells throws and fails the test instead of reading past its end.
        for (const auto& row : Rows(Form->StringTable))
            names.push_back(row.at(4));
        return names;
    }
    std::string Status() { return Shown(Form->StatusBar); }
};

using TNames = std::vector<std::string>;

// The listing spells names as Windows paths: "docs\\guide.txt".
TNames W(TNames names)
{
    // Folder rows change too: "docs/" becomes "docs\\". The status line keeps its forward slashes,
    // so its expected texts do not go through here.
    for (std::string& name : names)
        std::replace(name.begin(), name.end(), '/', '\\');
    return names;
}

std::string Archive()
{
    // Archive order, size order and name order all differ, so a sort that did nothing would show.
    // Plain byte order would put "Notes2.txt" before "docs", and ignoring case without reading
    // numbers would put "notes10" before "Notes2"; only natural order gives the expected list. The
    // folders docs and docs/img make the folder count 2.
    return ziptest::TZipBuilder()
        .Stored("notes10.txt", std::string(300, 'n'))
        .Stored("docs/guide.txt", std::string(2000, 'g'))
        .Stored("Notes2.txt", std::string(1100, 'N'))
        .Stored("docs/img/logo.png", std::string(10, 'p'))
        .BuildString();
}

} // namespace

TEST_F(TBrowseTest, HeaderClicksSortTheTableAndTheListFollows)
{
    StartWith(Archive());
    ASSERT_EQ(Items(Form->ListBox), W(TNames({"notes10.txt", "docs/guide.txt", "Notes2.txt", "docs/img/logo.png"})));

    Backend.ClickHeader(Table(), 1); // FileSize: by bytes (300 < 1100 < 2000, though "1.07 Kb" < "300 Byte" as text)
    const TNames bySize = W({"docs/img/logo.png", "notes10.txt", "Notes2.txt", "docs/guide.txt"});
    EXPECT_EQ(TableNames(), bySize);
    EXPECT_EQ(Items(Form->ListBox), bySize);
    Backend.ClickHeader(Table(), 1); // again: the other way
    // All four sizes differ, so without ties the descending order is the exact reverse of the
    // ascending one.
    EXPECT_EQ(Items(Form->ListBox), TNames(bySize.rbegin(), bySize.rend()));

    Backend.ClickHeader(Table(), 4); // names: natural order, letters without case
    EXPECT_EQ(Items(Form->ListBox), W(TNames({"docs/guide.txt", "docs/img/logo.png", "Notes2.txt", "notes10.txt"})));

    // a name picked in the list still shows its entry
    Backend.Select(List(), 2);
    EXPECT_EQ(Shown(Form->Memo), std::string(1100, 'N'));
    // and the summary line is untouched by a sort
    EXPECT_TRUE(Status().starts_with("Folder count - 2  FileCount - 4")) << Status();
}

TEST_F(TBrowseTest, CtrlFFindsAsTheUserTypesAndEscapeEndsIt)
{
    StartWith(Archive());
    // Taken before the find box opens: the list's top must move down from here, and Escape must
    // bring back the same rectangle.
    const ui::TRect list = Bounds(Form->ListBox);
    EXPECT_FALSE(Form->FindBox->Handle()->Visible) << "the first view has no find box";

    ASSERT_TRUE(Backend.PressKey(List(), "Ctrl+F"));
    ui::THandle box = Form->FindBox->Handle();
    EXPECT_TRUE(box->Visible);
    EXPECT_EQ(Backend.Focused, box);
    EXPECT_GT(Bounds(Form->ListBox).Top, list.Top) << "the box takes its room above the list";

    // Case is ignored and the matches keep their archive order, so notes10.txt stays ahead of
    // Notes2.txt.
    Backend.Type(box, "NOTES");
    EXPECT_EQ(Items(Form->ListBox), TNames({"notes10.txt", "Notes2.txt"}));
    EXPECT_EQ(TableNames(), TNames({"notes10.txt", "Notes2.txt"}));
    EXPECT_TRUE(Status().starts_with("2 of 4 entries")) << Status();
    // Replaces the text typed before; "NOTES*.PNG" would find nothing. The star pattern also
    // ignores case and reaches a file two folders down.
    Backend.Type(box, "*.PNG");
    EXPECT_EQ(Items(Form->ListBox), W(TNames({"docs/img/logo.png"})));
    Backend.Type(box, "zzz");
    EXPECT_TRUE(Items(Form->ListBox).empty());

    ASSERT_TRUE(Backend.PressKey(box, "Escape"));
    EXPECT_FALSE(box->Visible);
    EXPECT_EQ(Items(Form->ListBox).size(), 4u);
    EXPECT_EQ(Bounds(Form->ListBox), list);
    EXPECT_TRUE(Status().starts_with("Folder count - 2")) << "the plain summary again: " << Status();
    EXPECT_EQ(Backend.Focused, List());
}

TEST_F(TBrowseTest, FolderViewGoesInAndOutByKeysAndMenu)
{
    StartWith(Archive());
    Backend.ChooseMenu(List(), "Folder view");
    // Only what lies directly in the folder is listed, folders before files. The status counts
    // files alone: two here, since "docs/" is a row but not an entry.
    EXPECT_EQ(Items(Form->ListBox), W(TNames({"docs/", "notes10.txt", "Notes2.txt"})));
    EXPECT_TRUE(Status().starts_with("Folder /   2 of 4 entries")) << Status();

    Backend.Activate(List(), 0); // double-click on "docs/"
    // The archive stores guide.txt ahead of anything in docs/img, yet the subfolder comes first.
    // Below the top, ".." takes row 0 and shifts the rest down by one, so the next step opens
    // docs/img/ with row 1.
    EXPECT_EQ(Items(Form->ListBox), W(TNames({"..", "docs/img/", "docs/guide.txt"})));
    EXPECT_EQ(TableNames(), Items(Form->ListBox));
    EXPECT_TRUE(Status().starts_with("Folder docs/   1 of 4 entries")) << Status();
    Backend.Activate(List(), 1);
    EXPECT_EQ(Items(Form->ListBox), W(TNames({"..", "docs/img/logo.png"})));

    ASSERT_TRUE(Backend.PressKey(List(), "BackSpace"));
    EXPECT_EQ(Items(Form->ListBox), W(TNames({"..", "docs/img/", "docs/guide.txt"})));
    Backend.Activate(List(), 0); // ".."
    EXPECT_EQ(Items(Form->ListBox), W(TNames({"docs/", "notes10.txt", "Notes2.txt"})));

    ASSERT_TRUE(Backend.PressKey(Table(), "Ctrl+D")); // the window's key, from the table
    EXPECT_EQ(Items(Form->ListBox).size(), 4u);
    EXPECT_TRUE(Status().starts_with("Folder count - 2")) << Status();
}

TEST_F(TBrowseTest, PicksFollowBetweenListAndTableAndExtractAllAsksForTheFolder)
{
    StartWith(Archive());
    Backend.Pick(List(), {0, 2});
    EXPECT_EQ(Backend.GetSelection(Table()), std::vector<int32_t>({0, 2}));
    // A new pick replaces the old one on both sides: rows 0 and 2 must be gone from the list, not
    // joined by row 1.
    Backend.Pick(Table(), {1});
    EXPECT_EQ(Backend.GetSelection(List()), std::vector<int32_t>({1}));

    // "Extract all…" starts in the destination box's folder; the folder chosen
    // becomes the destination and everything is written there
    const auto out = apptest::ThisTestDir().parent_path() / "TBrowseTest.out";
    // This folder lies beside the test's own, so ThisTestDir does not clear it. Files left from an
    // earlier run would satisfy the wait below too early and bring up replace questions.
    std::filesystem::remove_all(out);
    // Read before the menu is used, because the chosen folder then overwrites the box.
    const std::string destination = Shown(FolderRow().Edit);
    Backend.FolderAnswers.push_back(out.string());
    Backend.ChooseMenu(Table(), "Extract all…");
    EXPECT_EQ(Backend.LastFolderStart, destination);
    EXPECT_EQ(Shown(FolderRow().Edit), out.string());
    // The file alone is not enough, as other entries may still be unwritten when Notes2.txt
    // appears; the worker must have finished too.
    ASSERT_TRUE(
        PumpUntil([&] { return !Form->UnZIP->IsWorkerRunning() && std::filesystem::exists(out / "Notes2.txt"); }));
    EXPECT_EQ(apptest::FilesBelow(out).size(), 4u);
}

TEST_F(TBrowseTest, ExtractSelectedWritesThePickedEntriesAndAsksOnceBeforeReplacing)
{
    StartWith(Archive());
    const auto out = apptest::ThisTestDir() / "out";
    // Two of the three picked files already exist with other contents, so without an answer for
    // all of them there would be two questions.
    WriteFile(out / "docs" / "guide.txt", "mine");
    WriteFile(out / "Notes2.txt", "mine too");
    Backend.Pick(List(), {0, 1, 2}); // notes10.txt, docs\guide.txt, Notes2.txt

    // "Replace all" at the first question: the second file is replaced unasked
    Backend.FolderAnswers.push_back(out.string());
    // Answers are counted from 0 in the order checked below: 2 is "Replace all", and 3, used
    // later, is "Keep all".
    Backend.AskAnswers.push_back(2);
    ASSERT_TRUE(Backend.PressKey(List(), "Ctrl+E"));
    EXPECT_EQ(Backend.LastFolderTitle, "Extract selected to folder");
    ASSERT_TRUE(PumpUntil([&] { return !Form->UnZIP->IsWorkerRunning(); }));
    const auto files = apptest::FilesBelow(out);
    EXPECT_EQ(files.size(), 3u) << "the three picked, nothing else";
    EXPECT_EQ(files.at("docs/guide.txt"), std::string(2000, 'g'));
    EXPECT_EQ(files.at("Notes2.txt"), std::string(1100, 'N'));
    ASSERT_EQ(Backend.Asked.size(), 1u);
    EXPECT_EQ(Backend.Asked[0].Answers, TNames({"Replace", "Keep", "Replace all", "Keep all"}));
    EXPECT_NE(Backend.Asked[0].Text.find("guide.txt"), std::string::npos) << Backend.Asked[0].Text;

    // "Keep all": nothing there changes
    WriteFile(out / "notes10.txt", "kept");
    Backend.FolderAnswers.push_back(out.string());
    Backend.AskAnswers.push_back(3);
    Backend.ChooseMenu(Table(), "Extract selected…");
    ASSERT_TRUE(PumpUntil([&] { return !Form->UnZIP->IsWorkerRunning(); }));
    EXPECT_EQ(apptest::ReadFile(out / "notes10.txt"), "kept");
    EXPECT_EQ(Backend.Asked.size(), 2u);

    // a cancelled folder dialog extracts nothing
    Backend.Pick(List(), {3});
    // No folder answer is queued this time, which the null backend takes as a cancelled dialog.
    const size_t asked = Backend.Asked.size();
    Backend.ChooseMenu(List(), "Extract selected…");
    EXPECT_FALSE(Form->UnZIP->IsWorkerRunning());
    EXPECT_EQ(Backend.Asked.size(), asked);
}

TEST_F(TBrowseTest, TestPropertiesAndOpenReportInDialogsAndTheDefaultApplication)
{
    StartWith(Archive());
    ASSERT_TRUE(Backend.PressKey(List(), "Ctrl+T"));
    ASSERT_TRUE(PumpUntil([&] { return !Backend.MessageBoxes.empty(); }));
    EXPECT_EQ(Backend.MessageBoxes.back().first, "Test archive");
    EXPECT_TRUE(Backend.MessageBoxes.back().second.starts_with("No errors: 4 entries of a.zip tested."))
        << Backend.MessageBoxes.back().second;

    // Row 2 in archive order is Notes2.txt. The properties box comes up during the key press
    // itself, so nothing is pumped before the check.
    Backend.Pick(List(), {2});
    ASSERT_TRUE(Backend.PressKey(List(), "Alt+Return"));
    EXPECT_EQ(Backend.MessageBoxes.back().first, "Properties");
    EXPECT_NE(Backend.MessageBoxes.back().second.find("Notes2.txt"), std::string::npos);
    EXPECT_NE(Backend.MessageBoxes.back().second.find("Stored"), std::string::npos);
    Backend.Pick(List(), {});
    Backend.ChooseMenu(Table(), "Properties"); // nothing picked: the archive's
    EXPECT_NE(Backend.MessageBoxes.back().second.find("a.zip"), std::string::npos);

    Backend.Activate(List(), 0); // double-click: written privately, opened by the system
    ASSERT_TRUE(PumpUntil([&] { return !Backend.Opened.empty(); }));
    const std::filesystem::path opened = Backend.Opened.back();
    EXPECT_EQ(opened.filename(), "notes10.txt");
    EXPECT_EQ(apptest::ReadFile(opened), std::string(300, 'n'));

    Backend.OpenFailure = "no application is registered for text files";
    Backend.Activate(List(), 2);
    // Waits for the caption, because boxes from the earlier steps are already in the list and a
    // check for a non-empty list would pass at once.
    ASSERT_TRUE(PumpUntil([&] { return Backend.MessageBoxes.back().first == "Open"; }));
    EXPECT_NE(Backend.MessageBoxes.back().second.find("no application is registered"), std::string::npos);
    // Destroys the browser early so that its clean-up can be checked; the reset in TearDown then
    // finds nothing left to do.
    Form.reset();
    EXPECT_FALSE(std::filesystem::exists(opened)) << "the private folder goes with the browser";
}

TEST_F(TBrowseTest, PreviewShowsPicturesTextInItsCodePageAndHex)
{
    // The PNG signature and 40 zero bytes, 48 in all. It is no complete picture, but the test
    // compares only the number of bytes handed to the memo.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
    // data.bin needs its length given: built from the bare literal, the string would end at the
    // zero byte and hold two bytes instead of four.
    StartWith(ziptest::TZipBuilder()
                  .Stored("logo.png", png)
                  .Stored("dos.txt", "caf\x82 au lait") // code page 437: e-acute
                  .Stored("data.bin", std::string("\x01\x02\x00\x03", 4))
                  .BuildString());
    Backend.Select(List(), 0);
    EXPECT_EQ(Form->Memo->Handle()->ImageBytes, png.size());
    Backend.Select(List(), 1);
    EXPECT_EQ(Form->Memo->Handle()->ImageBytes, 0u) << "text takes the picture's place";
    // Byte 82 is U+00E9 in code page 437, which is C3 A9 in the UTF-8 the controls hold.
    EXPECT_EQ(Shown(Form->Memo), "caf\xc3\xa9 au lait");
    EXPECT_FALSE(Form->Memo->Handle()->FixedPitch);
    Backend.Select(List(), 2);
    EXPECT_TRUE(Shown(Form->Memo).starts_with("00000000  01 02 00 03")) << Shown(Form->Memo);
    EXPECT_TRUE(Form->Memo->Handle()->FixedPitch) << "the hex view's columns line up";
    Backend.Select(List(), 1);
    EXPECT_FALSE(Form->Memo->Handle()->FixedPitch) << "a text shows in the memo's own font again";
}
