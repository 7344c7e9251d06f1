// The archive browser's containers driven as a user would, over the null
// backend: the window and its rows, choosing an archive, selecting names,
// failures in the text pane, a second archive, the destination row.
#include "AppRig.h"
#include "EncryptedEntries.h"
#include "KeelUnzip.h"
#include "keel/FileSystem.h"
#include "wvChildPanel_180D280.h"
#include "wvChildPanel_180D330.h"
#include "wvMainForm_2164860.h"

using apptest::CallsStarting;
using apptest::WriteFile;

namespace {

class TBrowserTest : public apptest::TProgramTest<TClassMainForm_2164860> {
protected:
    TClassChildPanel_180D280& ArchiveRow()
    {
        return *static_cast<TClassChildPanel_180D280*>(Form->ChildPanel_180D280->Child());
    }
    TClassChildPanel_180D330& FolderRow()
    {
        return *static_cast<TClassChildPanel_180D330*>(Form->ChildPanel_180D330->Child());
    }

    // Presses "Load ZIP archive" and confirms path in the open dialog.
    void Choose(const std::filesystem::path& path)
    {
        Backend.OpenAnswers.push_back(path.string());
        Backend.Click(ArchiveRow().ButtonLoad->Handle());
    }
    void SelectName(int32_t item) { Backend.Select(Form->ListBox->Handle(), item); }
};

std::string ThreeEntries()
{
    return ziptest::TZipBuilder()
        .Stored("readme.txt", "first entry\r\n")
        .Stored("docs/guide.txt", "second entry")
        .Stored("docs/deep/zero.bin", std::string("before\0after", 12))
        .BuildString();
}

TEST_F(TBrowserTest, OpensCentredWithItsRowsBandsAndTable)
{
    Start();
    const ui::TNativeControl& window = *Form->MainForm->Handle();
    EXPECT_TRUE(window.Visible);
    EXPECT_EQ(window.Text, "Quillon v1.0");
    EXPECT_EQ(window.Desc.Icon, "APPMARK");
    EXPECT_EQ(window.Desc.MinWidth, 600);
    EXPECT_EQ(window.Desc.MinHeight, 400);
    // 383 high asked, the minimum height wins; centred on the 1920 x 1080 screen
    EXPECT_EQ(window.Bounds, (ui::TRect{448, 340, 1024, 400}));

    // From the top: the archive row, the destination row, the middle band, the
    // table's splitter and the table; the status bar (20 high) below everything.
    const ui::TRect archiveRow = Bounds(ArchiveRow().Panel1);
    const ui::TRect folderRow = Bounds(FolderRow().Panel1);
    EXPECT_EQ(archiveRow, (ui::TRect{5, 5, 1014, 30}));
    EXPECT_EQ(folderRow, (ui::TRect{5, 40, 1014, 30}));
    EXPECT_EQ(Bounds(Form->StringTable), (ui::TRect{5, 380 - 5 - 71, 1014, 71}));
    const ui::TRect list = Bounds(Form->ListBox);
    EXPECT_EQ(list, (ui::TRect{5, 75, 371, 304 - 5 - 4 - 5 - 75}));
    const ui::TRect memo = Bounds(Form->Memo);
    EXPECT_EQ(memo.Left, 5 + 371 + 5 + 4 + 5);
    EXPECT_EQ(memo.Left + memo.Width, 1019);
    EXPECT_EQ(memo.Top, list.Top);
    EXPECT_EQ(memo.Height, list.Height);

    // Inside the rows, from the right: "UnZipAll to folder", "Load ZIP archive", the
    // progress bar, then the path box; "UnZIp path folder", then the destination box.
    EXPECT_EQ(Bounds(ArchiveRow().ButtonUnZipAll), (ui::TRect{909, 5, 100, 20}));
    EXPECT_EQ(Bounds(ArchiveRow().ButtonLoad), (ui::TRect{804, 5, 100, 20}));
    EXPECT_EQ(Bounds(ArchiveRow().ProgressBar), (ui::TRect{699, 5, 100, 20}));
    EXPECT_EQ(Bounds(ArchiveRow().Edit), (ui::TRect{5, 5, 689, 20}));
    EXPECT_EQ(Bounds(FolderRow().Button), (ui::TRect{909, 5, 100, 20}));
    EXPECT_EQ(Bounds(FolderRow().Edit), (ui::TRect{5, 5, 899, 20}));
    EXPECT_EQ(Shown(ArchiveRow().ButtonUnZipAll), "UnZipAll to folder");
    EXPECT_EQ(Shown(ArchiveRow().ButtonLoad), "Load ZIP archive");
    EXPECT_EQ(Shown(FolderRow().Button), "UnZIp path folder");
    EXPECT_TRUE(ArchiveRow().Edit->Handle()->Desc.ReadOnly);
    EXPECT_FALSE(FolderRow().Edit->Handle()->Desc.ReadOnly);
    EXPECT_EQ(ArchiveRow().Panel1->Handle()->Desc.Color, 12632256u);
    EXPECT_EQ(ArchiveRow().Panel1->Handle()->Desc.BevelInner, 1);

    const std::vector<std::pair<std::string, int>> columns = {
        {"Date/Time", 120}, {"FileSize", 80}, {"CompSize", 80}, {"Ratio", 40}, {"FileName", 500}};
    EXPECT_EQ(Form->StringTable->Handle()->Columns, columns);
    EXPECT_TRUE(Form->StringTable->Handle()->Desc.RowEditing);
    EXPECT_EQ(Form->Memo->Handle()->Desc.ScrollBars, 3);
    EXPECT_TRUE(Form->Memo->Handle()->Desc.ReadOnly);
    // Cancel is made hidden: it shows only while an extraction runs.
    EXPECT_EQ(Shown(ArchiveRow().ButtonCancel), "Cancel");
    EXPECT_FALSE(ArchiveRow().ButtonCancel->Handle()->Visible);
    EXPECT_EQ(Form->Memo->Handle()->Desc.Font, (ui::TFont{"MS Sans Serif", 10}));

    // Nothing listed, nothing shown, the progress bar at 0 of 0..100.
    EXPECT_TRUE(Items(Form->ListBox).empty());
    EXPECT_TRUE(Rows(Form->StringTable).empty());
    EXPECT_EQ(Shown(Form->Memo), "");
    EXPECT_EQ(Shown(Form->StatusBar), "");
    EXPECT_EQ(ArchiveRow().ProgressBar->Handle()->Max, 100);
    EXPECT_EQ(ArchiveRow().ProgressBar->Handle()->Position, 0);
}

TEST_F(TBrowserTest, ResizingTheWindowKeepsTheButtonsAtTheRightEdge)
{
    Start();
    Backend.Resize(Form->MainForm->Handle(), 700, 450);
    EXPECT_EQ(Bounds(ArchiveRow().Panel1).Width, 690);
    EXPECT_EQ(Bounds(ArchiveRow().ButtonUnZipAll).Left, 690 - 5 - 100);
    EXPECT_EQ(Bounds(FolderRow().Button).Left, 690 - 5 - 100);
    EXPECT_EQ(Bounds(Form->StringTable).Width, 690);
}

TEST_F(TBrowserTest, FillsTheDestinationOnceShortlyAfterStart)
{
    Start();
    EXPECT_EQ(Shown(FolderRow().Edit), "");
    ASSERT_EQ(Backend.RunningTimers(), 1);
    EXPECT_EQ(CallsStarting(Backend.Calls, "StartTimer").front(), "StartTimer 1 200");
    Backend.FireTimers();
    const std::string expected = keel::TempPath() + "UnZIPTMP";
    EXPECT_EQ(Shown(FolderRow().Edit), expected);
    EXPECT_EQ(Backend.RunningTimers(), 0); // one tick only

    // What the user types there afterwards stays.
    Backend.Type(FolderRow().Edit->Handle(), "\\typed\\here");
    Backend.FireTimers();
    EXPECT_EQ(Shown(FolderRow().Edit), "\\typed\\here");
}

TEST_F(TBrowserTest, TheFolderDialogFillsTheDestinationUnlessCancelled)
{
    Start();
    Backend.Type(FolderRow().Edit->Handle(), "before");
    Backend.FolderAnswers = {std::nullopt, "/chosen/folder"};
    Backend.Click(FolderRow().Button->Handle());
    EXPECT_EQ(Backend.LastFolderTitle, "Select dir unpack zip archive");
    EXPECT_EQ(Shown(FolderRow().Edit), "before");
    Backend.Click(FolderRow().Button->Handle());
    EXPECT_EQ(Shown(FolderRow().Edit), "/chosen/folder");
    // the dialog belongs to the main window
    EXPECT_EQ(CallsStarting(Backend.Calls, "BrowseFolderDialog").back(),
              "BrowseFolderDialog " + ui::TNullBackend::Name(Form->MainForm->Handle()));
}

TEST_F(TBrowserTest, ListsTheChosenArchive)
{
    const auto archive = WriteFile(apptest::ThisTestDir() / "three.zip", ThreeEntries());
    Start();
    Choose(archive);

    const ui::TOpenDialogDesc& dialog = Backend.LastOpenDesc;
    // The formats that are ZIP archives under another name, then every file; no
    // name proposed.
    EXPECT_EQ(dialog.Filter,
              "ZIP archives (*.zip, *.jar, *.war, *.ear, *.apk, *.aar, *.whl, *.epub, *.docx, *.xlsx, *.pptx, *.odt, "
              "*.ods, *.odp, *.xpi, *.cbz)|"
              "*.zip;*.jar;*.war;*.ear;*.apk;*.aar;*.whl;*.epub;*.docx;*.xlsx;*.pptx;*.odt;*.ods;*.odp;*.xpi;*.cbz|"
              "All files (*)|*");
    EXPECT_EQ(dialog.Title, "Open Dialog");
    EXPECT_EQ(dialog.InitialDir, ".");
    EXPECT_EQ(dialog.FileName, "");
    EXPECT_EQ(CallsStarting(Backend.Calls, "OpenFileDialog").back(),
              "OpenFileDialog " + ui::TNullBackend::Name(Form->MainForm->Handle()));

    EXPECT_EQ(Shown(ArchiveRow().Edit), archive.string());
    const std::vector<std::string> names = {"readme.txt", "docs\\guide.txt", "docs\\deep\\zero.bin"};
    EXPECT_EQ(Items(Form->ListBox), names);
    ASSERT_EQ(Rows(Form->StringTable).size(), 3u);
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const std::vector<std::string>& row = Rows(Form->StringTable)[k];
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[0], "12.04.2025  12:00:00");
        EXPECT_EQ(row[4], names[k]);
    }
    EXPECT_EQ(Rows(Form->StringTable)[0][1], "13 Byte");
    const std::string status = Shown(Form->StatusBar);
    EXPECT_TRUE(status.starts_with("Folder count - 2  FileCount - 3   ")) << status;
    EXPECT_TRUE(status.ends_with("%   " + archive.string())) << status;
    EXPECT_EQ(Shown(Form->Memo), "");

    // The bar moved while the directory was read and is back to normal now.
    const auto marquee = CallsStarting(Backend.Calls, "Marquee");
    ASSERT_EQ(marquee.size(), 2u);
    EXPECT_TRUE(marquee[0].ends_with(" 1"));
    EXPECT_TRUE(marquee[1].ends_with(" 0"));
    EXPECT_FALSE(ArchiveRow().ProgressBar->Handle()->Marquee);
}

TEST_F(TBrowserTest, ADroppedFileOpensAndShowsInThePathBox)
{
    const auto dir = apptest::ThisTestDir();
    const auto first = WriteFile(dir / "first.jar", ThreeEntries());
    const auto second = WriteFile(dir / "second.zip", ziptest::TZipBuilder().Stored("only.txt", "only").BuildString());
    const auto notZip = WriteFile(dir / "notes.txt", "these are not the bytes of an archive");
    Start();
    ui::THandle window = Form->MainForm->Handle();

    // Of several files dropped at once, the first opens.
    Backend.DropFiles(window, {first.string(), second.string()});
    EXPECT_EQ(Shown(ArchiveRow().Edit), first.string());
    EXPECT_EQ(Items(Form->ListBox),
              (std::vector<std::string>{"readme.txt", "docs\\guide.txt", "docs\\deep\\zero.bin"}));
    EXPECT_TRUE(Shown(Form->StatusBar).ends_with(first.string()));
    SelectName(1);
    EXPECT_EQ(Shown(Form->Memo), "second entry");

    // A second drop replaces the archive, as the open dialog does.
    Backend.DropFiles(window, {second.string()});
    EXPECT_EQ(Shown(ArchiveRow().Edit), second.string());
    EXPECT_EQ(Items(Form->ListBox), std::vector<std::string>{"only.txt"});
    EXPECT_TRUE(Shown(Form->StatusBar).ends_with(second.string()));

    // A file that is no archive: the box names it, the text pane says why it failed.
    Backend.DropFiles(window, {notZip.string()});
    EXPECT_EQ(Shown(ArchiveRow().Edit), notZip.string());
    EXPECT_TRUE(Shown(Form->Memo).starts_with("Error Accessing file")) << Shown(Form->Memo);
}

TEST_F(TBrowserTest, TheTextPaneIsReadOnly)
{
    const auto archive = WriteFile(apptest::ThisTestDir() / "three.zip", ThreeEntries());
    Start();
    Choose(archive);
    SelectName(0);
    Backend.Type(Form->Memo->Handle(), "typed over");
    EXPECT_EQ(Shown(Form->Memo), "first entry\r\n");
    EXPECT_EQ(Form->Memo->Text, "first entry\r\n");
}

TEST_F(TBrowserTest, CancellingTheOpenDialogChangesNothing)
{
    Start();
    Backend.OpenAnswers.push_back(std::nullopt);
    const size_t before = Backend.Calls.size();
    Backend.Click(ArchiveRow().ButtonLoad->Handle());
    ASSERT_EQ(Backend.Calls.size(), before + 1); // the dialog and nothing else
    EXPECT_TRUE(Backend.Calls.back().starts_with("OpenFileDialog"));
    EXPECT_EQ(Shown(ArchiveRow().Edit), "");
}

TEST_F(TBrowserTest, SelectingANameShowsItsContent)
{
    const auto archive = WriteFile(apptest::ThisTestDir() / "three.zip", ThreeEntries());
    Start();
    Choose(archive);

    const struct {
        const char* what;
        int32_t item;
        const char* shown;
    } cases[] = {
        {"first", 0, "first entry\r\n"},
        {"second, by the arrow key", 1, "second entry"},
        {"binary data shows as hex", 2, "00000000  62 65 66 6f 72 65 00 61  66 74 65 72              |before.after|\r\n"},
        {"the first again", 0, "first entry\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SelectName(c.item);
        EXPECT_EQ(Shown(Form->Memo), c.shown);
    }
}

TEST_F(TBrowserTest, AnEntryLongerThanTheViewerLimitShowsItsStartAndTheStatusBarSaysSo)
{
    const auto archive = WriteFile(apptest::ThisTestDir() / "three.zip", ThreeEntries());
    Start();
    Form->UnZIP->MaxStreamSize = 12;
    Choose(archive);
    const std::string summary = Shown(Form->StatusBar);

    SelectName(0);
    EXPECT_EQ(Shown(Form->Memo), "first entry\r\n\xe2\x80\x94 only the first 12 bytes of 13 bytes is shown \xe2\x80\x94");
    EXPECT_EQ(Shown(Form->StatusBar), "Only the first 12 Byte of readme.txt (13 Byte) are shown   " + summary);
    SelectName(1);
    EXPECT_EQ(Shown(Form->Memo), "second entry");
    EXPECT_EQ(Shown(Form->StatusBar), summary);
}

TEST_F(TBrowserTest, FailuresShowInTheTextPaneAndAFailedLoadLeavesNothingOfTheOldArchive)
{
    const auto dir = apptest::ThisTestDir();
    std::string damaged = ziptest::TZipBuilder().Stored("good.txt", "good").Stored("bad.txt", "crc!").BuildString();
    damaged[30 + 8 + 4 + 30 + 7] ^= 0x20; // a byte of bad.txt's data: its CRC no longer matches
    const auto archive = WriteFile(dir / "damaged.zip", damaged);
    const auto notZip = WriteFile(dir / "notes.zip", "these are not the bytes of an archive");
    Start();
    Choose(archive);
    SelectName(0);
    ASSERT_EQ(Shown(Form->Memo), "good");
    SelectName(1);
    EXPECT_EQ(Shown(Form->Memo), std::string(UnZipErrorText(ZipErrCrc)) +
                                     ": bad.txt: its data do not match their checksum (CRC): the archive is damaged");

    // A file that is no archive: the path box, the list, the table and the status
    // line agree that nothing is held, and the pane says why.
    SelectName(0);
    Choose(notZip);
    EXPECT_EQ(Shown(ArchiveRow().Edit), notZip.string());
    EXPECT_EQ(Shown(Form->Memo), "Error Accessing file: " + notZip.string() + ": not a ZIP archive");
    EXPECT_TRUE(Items(Form->ListBox).empty());
    EXPECT_TRUE(Rows(Form->StringTable).empty());
    EXPECT_EQ(Shown(Form->StatusBar), "");
}

TEST_F(TBrowserTest, AnEncryptedEntryAsksForThePasswordInADialog)
{
    using Step = ui::TNullBackend::TPasswordStep;
    const auto archive = WriteFile(apptest::ThisTestDir() / "secret.zip",
                                   ziptest::TZipBuilder()
                                       .Add(ziptest::AesEntry("secret.txt", "decrypted text", "right", 3))
                                       .Add(ziptest::TraditionalEntry("more.txt", "more text", "right"))
                                       .BuildString());
    Start();
    Choose(archive);
    // a wrong password, then the right one typed with a look at it ("Show password")
    Backend.PasswordAnswers = {{{Step::Type, "wrong"}, {Step::Ok, ""}},
                               {{Step::Type, "ri"}, {Step::ToggleShow, ""}, {Step::Type, "ght"}, {Step::Ok, ""}}};
    SelectName(0);
    EXPECT_EQ(Shown(Form->Memo), "decrypted text");
    EXPECT_EQ(Backend.LastPasswordDesc.Prompt, "Wrong password. Password for secret.txt in secret.zip:");
    EXPECT_TRUE(Backend.PasswordAnswers.empty()) << "asked twice";
    SelectName(1); // remembered for the archive: no dialog
    EXPECT_EQ(Shown(Form->Memo), "more text");

    Choose(archive); // taken again: asked again; Cancel leaves the entry unread, in words
    Backend.PasswordAnswers = {{{Step::Cancel, ""}}};
    SelectName(0);
    EXPECT_TRUE(Shown(Form->Memo).starts_with("Encrypted: secret.txt: ")) << Shown(Form->Memo);
    for (const std::string& call : Backend.Calls)
        EXPECT_EQ(call.find("right"), std::string::npos) << "a password in the backend's log: " << call;
}

TEST_F(TBrowserTest, ASecondArchiveReplacesTheFirst)
{
    const auto dir = apptest::ThisTestDir();
    const auto first = WriteFile(dir / "first.zip", ThreeEntries());
    const auto second = WriteFile(dir / "second.zip", ziptest::TZipBuilder().Stored("only.txt", "only").BuildString());
    Start();
    Choose(first);
    SelectName(1);
    Choose(second);
    EXPECT_EQ(Shown(ArchiveRow().Edit), second.string());
    EXPECT_EQ(Items(Form->ListBox), std::vector<std::string>{"only.txt"});
    ASSERT_EQ(Rows(Form->StringTable).size(), 1u);
    EXPECT_EQ(Rows(Form->StringTable)[0][4], "only.txt");
    EXPECT_TRUE(Shown(Form->StatusBar).starts_with("Folder count - 0  FileCount - 1   "));
    EXPECT_TRUE(Shown(Form->StatusBar).ends_with(second.string()));
    EXPECT_EQ(Shown(Form->Memo), ""); // the first archive's entry is no longer shown
    SelectName(0);
    EXPECT_EQ(Shown(Form->Memo), "only");
}

TEST_F(TBrowserTest, EditingARowInPlaceChangesOnlyWhatTheTableShows)
{
    const auto archive = WriteFile(apptest::ThisTestDir() / "three.zip", ThreeEntries());
    Start();
    Choose(archive);
    const std::vector<std::string> listed = Form->StringTable->Row(1);
    Backend.EditRow(Form->StringTable->Handle(), 1, {"edited date", "edited size"});
    std::vector<std::string> shown = listed;
    shown[0] = "edited date";
    shown[1] = "edited size";
    EXPECT_EQ(Rows(Form->StringTable)[1], shown);
    EXPECT_EQ(Form->StringTable->Row(1), listed);
    SelectName(1);
    EXPECT_EQ(Shown(Form->Memo), "second entry");
}

TEST_F(TBrowserTest, FreesItsElementsInReverseOrder)
{
    Start();
    const size_t before = Backend.Calls.size();
    Form.reset();
    std::vector<std::string> destroyed;
    for (size_t k = before; k < Backend.Calls.size(); ++k)
        if (Backend.Calls[k].starts_with("Destroy "))
            destroyed.push_back(Backend.Calls[k].substr(8, Backend.Calls[k].find('#') - 8));
    // The find box, StringTable (and splitter), StatusBar, the destination row (box,
    // button, panel), the archive row (Cancel, bar, box, two buttons, panel), Memo,
    // ListBox (and splitter), the main window last.
    const std::vector<std::string> expected = {"Edit",  "Splitter", "StringTable", "StatusBar", "Edit",      "Button",
                                               "Panel", "Button",   "ProgressBar", "Edit",      "Button",    "Button",
                                               "Panel", "Memo",     "Splitter",    "ListBox",   "MainWindow"};
    EXPECT_EQ(destroyed, expected);
    EXPECT_EQ(Backend.LiveControls(), 0);
    EXPECT_EQ(Backend.RunningTimers(), 0);
    EXPECT_EQ(ClassMainForm_2164860, nullptr);
}

} // namespace
