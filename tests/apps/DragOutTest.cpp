// Dragging picked entries out of the browser as files, over the null backend: the
// files given to the drop target, their bytes, where they lie, and what is left out.
#include "AppRig.h"

#include "wvChildPanel_180D280.h"
#include "wvMainForm_2164860.h"

#include <algorithm>

using apptest::WriteFile;
namespace fs = std::filesystem;

namespace {

// The fixture drives the browser as a user would: StartWith writes the archive, starts the program
// and loads the file, and Drag picks rows by name and returns the paths that the drag delivers.
// StartWith has to come first, because the other helpers read the window and the rows it fills.
class TDragOutTest : public apptest::TProgramTest<TClassMainForm_2164860> {
protected:
    void StartWith(std::string_view archive)
    {
        const auto path = WriteFile(apptest::ThisTestDir() / "a.zip", archive);
        Start();
        // The cast is unchecked, so it holds only as long as the main form's child panel hosts
        // this very class.
        auto& row = *static_cast<TClassChildPanel_180D280*>(Form->ChildPanel_180D280->Child());
        // The answer is queued before the click, because the click is what asks for a file.
        Backend.OpenAnswers.push_back(path.string());
        Backend.Click(row.ButtonLoad->Handle());
    }
    ui::THandle List() { return Form->ListBox->Handle(); }
    ui::THandle Table() { return Form->StringTable->Handle(); }
    // The shown row of the table whose name is `name` (as listed, '\' between parts).
    int32_t RowOf(std::string_view name)
    {
        const auto& rows = Rows(Form->StringTable);
        // Column 4 holds the name. Of rows with equal names the first one wins.
        for (size_t k = 0; k < rows.size(); ++k)
            if (rows[k].at(4) == name)
                return static_cast<int32_t>(k);
        // ADD_FAILURE marks the test as failed but does not stop it. Row 0 only lets the caller go
        // on, so later messages may concern the wrong row.
        ADD_FAILURE() << "no row " << name;
        return 0;
    }
    // Picks the rows of these names in `control` and drags them out.
    std::vector<std::string> Drag(ui::THandle control, const std::vector<std::string>& names)
    {
        std::vector<int32_t> rows;
        for (const std::string& name : names)
            rows.push_back(RowOf(name));
        // The row numbers come from the table even when the control is the list, which relies on
        // item k and row k standing for the same entry.
        Backend.Pick(control, rows);
        return Backend.DragOut(control);
    }
};

// The file names of the paths given, and each one's bytes ("folder/" for a folder).
std::map<std::string, std::string> Dropped(const std::vector<std::string>& paths)
{
    std::map<std::string, std::string> files;
    // Only the last part of a path becomes the key, so docs/guide.txt gives "guide.txt", and two
    // files of one name in different folders would share a key. Callers therefore check the number
    // of paths as well.
    for (const fs::path path : paths)
        files[path.filename().string() + (fs::is_directory(path) ? "/" : "")] =
            fs::is_directory(path) ? "" : apptest::ReadFile(path);
    return files;
}

std::string Archive()
{
    // There is no entry for docs/ itself. The folder is known only from the names of guide.txt and
    // logo.png, and the folder view still has to offer it as a row.
    return ziptest::TZipBuilder()
        .Stored("notes.txt", std::string(300, 'n'))
        .Stored("docs/guide.txt", std::string(2000, 'g'))
        .Stored("docs/img/logo.png", std::string(10, 'p'))
        .Stored("readme.md", "# read me")
        .BuildString();
}

} // namespace

TEST_F(TDragOutTest, PickedRowsOfTableOrListBecomeFilesWithTheirBytesAtTheDrop)
{
    StartWith(Archive());
    EXPECT_TRUE(Table()->Desc.DragOut);
    EXPECT_TRUE(List()->Desc.DragOut);

    for (const ui::THandle from : {Table(), List()}) {
        // The order of the names matters: the checks below take files[0] to be notes.txt and
        // files[1] to be guide.txt.
        const std::vector<std::string> files = Drag(from, {"notes.txt", "docs\\guide.txt", "readme.md"});
        ASSERT_EQ(files.size(), 3u) << ui::TNullBackend::Name(from) << Shown(Form->Memo);
        EXPECT_EQ(Dropped(files), (std::map<std::string, std::string>{{"notes.txt", std::string(300, 'n')},
                                                                      {"guide.txt", std::string(2000, 'g')},
                                                                      {"readme.md", "# read me"}}));
        // full paths, in a folder of their own inside the private temporary folder
        EXPECT_TRUE(fs::path(files[0]).is_absolute()) << files[0];
        EXPECT_TRUE(fs::path(files[0]).parent_path().filename().string().starts_with("drag")) << files[0];
        // An entry keeps its folders below the drag folder: if notes.txt lies in drag1, guide.txt
        // lies in drag1/docs.
        EXPECT_EQ(fs::path(files[1]).parent_path(), fs::path(files[0]).parent_path() / "docs");
    }
    EXPECT_EQ(Shown(Form->Memo), std::string(300, 'n')) << "no failure: the preview of the first pick stays";
    EXPECT_FALSE(Form->UnZIP->IsWorkerRunning()) << "written at the drop, on the window thread";

    // the folder view: a folder dragged is the folder with what lies below it
    Backend.ChooseMenu(List(), "Folder view");
    // In the folder view a folder's row is named with a trailing separator, hence "docs\" and not
    // "docs".
    const std::vector<std::string> folder = Drag(Table(), {"docs\\"});
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(fs::path(folder[0]).filename(), "docs");
    // The keys are relative to the dropped folder, so docs/img/logo.png appears as "img/logo.png".
    EXPECT_EQ(apptest::FilesBelow(folder[0]),
              (std::map<std::string, std::string>{{"guide.txt", std::string(2000, 'g')},
                                                  {"img/logo.png", std::string(10, 'p')}}));
    // The form is destroyed before the check, because the copies live as long as it does. The path
    // in folder[0] is a string of the test's own and stays valid.
    Form.reset();
    EXPECT_FALSE(fs::exists(folder[0])) << "the dragged copies go with the browser";
}

TEST_F(TDragOutTest, HostileAndDamagedEntriesAreLeftOutAndReported)
{
    // The order of the entries is fixed by the loop below: the three bad ones have indexes 0 to 2,
    // matching expected[k], and good.txt comes last.
    StartWith(ziptest::TZipBuilder()
                  .Stored("../evil.txt", "evil")
                  .Stored("/abs.txt", "absolute")
                  .Add(ziptest::DamagedEntry("bad.txt"))
                  .Stored("good.txt", "good")
                  .BuildString());
    // The names are read from the table, so the picks use each name exactly as it is listed:
    // "../evil.txt", for one, is reported with a backslash.
    std::vector<std::string> names;
    for (const auto& row : Rows(Form->StringTable))
        names.push_back(row.at(4));
    ASSERT_EQ(names.size(), 4u);
    // Each bad entry is dragged together with good.txt, which shows that one refused entry does
    // not cancel the rest of the drag.
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(names[k]);
        const std::vector<std::string> files = Drag(Table(), {names[k], "good.txt"});
        // the good one alone, in the drag's own folder; nothing of the other anywhere
        ASSERT_EQ(files.size(), 1u) << Shown(Form->Memo);
        EXPECT_EQ(apptest::ReadFile(files[0]), "good");
        const fs::path folder = fs::path(files[0]).parent_path();
        EXPECT_EQ(apptest::FilesBelow(folder), (std::map<std::string, std::string>{{"good.txt", "good"}}));
        // One and two levels above the drag folder are searched. Followed literally, "../evil.txt"
        // would land in the first of them.
        for (const fs::path& above : {folder.parent_path(), folder.parent_path().parent_path()})
            for (const char* name : {"evil.txt", "abs.txt", "bad.txt"})
                EXPECT_FALSE(fs::exists(above / name)) << above / name;
        EXPECT_FALSE(fs::exists("/abs.txt"));
        const std::string report = Shown(Form->Memo);
        const std::string expected[] = {"outside the folder: ..\\evil.txt", "abs.txt", "CRCErr: bad.txt"};
        EXPECT_NE(report.find(expected[k]), std::string::npos) << report;
    }
}

// Whatever the names and links hold, a drag writes below its own folder only, and
// a size that lies is no file of other bytes.
TEST_F(TDragOutTest, HostileNamesLinksAndSizesNeverLeaveTheDragFolder)
{
    ziptest::TEntryLayout lying;
    lying.Name = "lying.txt";
    lying.Data = ziptest::Bytes("short");
    lying.Plain = ziptest::Bytes(std::string(5000, 's')); // the headers claim 5,000 bytes
    // The first name is given with its length because it holds a NUL, at which a plain literal
    // would end: 2 dots, the NUL, the slash and 18 characters make 22. The name of 65,535
    // characters is the longest that ZIP's 16-bit length field can state, and mode 0120777 marks a
    // Unix symbolic link.
    StartWith(ziptest::TZipBuilder()
                  .Stored(std::string("..\0/nul-after-dots.txt", 22), "nul")
                  .Stored("sub\\..\\../mixed.txt", "mixed")
                  .Stored("./dot//empty///parts.txt", "parts")
                  .Stored(std::string(65535, 'n'), "long")
                  .Stored("ctl\x01\x1b\x7f.txt", "control")
                  .Add(ziptest::UnixEntry("escape", "../../../outside", 0120777))
                  .Add(ziptest::UnixEntry("abs-link", "/etc/passwd", 0120777))
                  .Add(lying)
                  .Stored("good.txt", "good")
                  .BuildString());
    // The number of rows is read, not assumed, so the test does not depend on how many of the
    // hostile entries get listed.
    const size_t count = Rows(Form->StringTable).size();
    ASSERT_GE(count, 2u);
    std::vector<int32_t> all;
    for (size_t k = 0; k < count; ++k)
        all.push_back(static_cast<int32_t>(k));
    Backend.Pick(Table(), all);
    const std::vector<std::string> files = Backend.DragOut(Table());
    // The file is searched for by its ending, since its position depends on how many entries
    // before it were written.
    const auto good =
        std::find_if(files.begin(), files.end(), [](const std::string& f) { return f.ends_with("good.txt"); });
    ASSERT_NE(good, files.end()) << Shown(Form->Memo);
    EXPECT_EQ(apptest::ReadFile(*good), "good");
    // good.txt has no folder in its name, so its parent is the drag folder itself.
    const fs::path folder = fs::path(*good).parent_path();
    for (const fs::path file : files) {
        SCOPED_TRACE(file.string());
        // The comparison works on the text of the paths alone: for the folder /t/drag1 the file
        // /t/x gives "../x". An empty result means that no relative path exists.
        const std::string below = file.lexically_relative(folder).string();
        EXPECT_FALSE(below.empty() || below.starts_with("..")) << "every file lands below the drag's own folder";
        EXPECT_FALSE(fs::is_symlink(file)) << "no link that leaves the folder";
        EXPECT_NE(file.filename(), "lying.txt") << "an entry whose size lies is no file";
    }
    // a link whose target leaves the folder is written as a file holding the target
    for (const auto& entry : fs::recursive_directory_iterator(folder.parent_path()))
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
    for (const char* name : {"nul-after-dots.txt", "mixed.txt", "outside"})
        EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / name)) << name;
}

TEST_F(TDragOutTest, NothingIsDroppedWhileAnExtractionRuns)
{
    // 8 << 20 bytes are 8 MiB, which gives the worker enough to do that the drag below falls into
    // its run.
    StartWith(ziptest::TZipBuilder().Stored("big.bin", std::string(8 << 20, 'b')).BuildString());
    const auto out = apptest::ThisTestDir() / "out";
    Backend.FolderAnswers.push_back(out.string());
    Backend.ChooseMenu(Table(), "Extract all…");
    // Without a running worker the refusal below would prove nothing, so the test stops here.
    ASSERT_TRUE(Form->UnZIP->IsWorkerRunning());
    Backend.Pick(List(), {0});
    EXPECT_TRUE(Backend.DragOut(List()).empty()) << "an empty answer cancels the drag";
    EXPECT_TRUE(Shown(Form->Memo).starts_with("Busy")) << Shown(Form->Memo);
    ASSERT_TRUE(PumpUntil([&] { return !Form->UnZIP->IsWorkerRunning(); }));
    // The pick made during the extraction still stands, so the same drag now delivers its one file
    // without a new pick.
    EXPECT_EQ(Backend.DragOut(List()).size(), 1u);
}
