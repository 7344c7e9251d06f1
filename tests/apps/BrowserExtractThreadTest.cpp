// The browser's "UnZipAll to folder" driven as a user would, over the null
// backend: the worker writes every entry while the progress bar follows, a
// failure reaches the text pane, and closing the window during an extraction
// ends the program promptly with the worker stopped and no partial file left.
#include "AppRig.h"
#include "KeelUnzip.h"
#include "UnzipView.h"
#include "wvChildPanel_180D280.h"
#include "wvChildPanel_180D330.h"
#include "wvMainForm_2164860.h"

using apptest::FilesBelow;
using apptest::WriteFile;

namespace {

class TBrowserExtractTest : public apptest::TProgramTest<TClassMainForm_2164860> {
protected:
    TClassChildPanel_180D280& ArchiveRow()
    {
        return *static_cast<TClassChildPanel_180D280*>(Form->ChildPanel_180D280->Child());
    }
    TClassChildPanel_180D330& FolderRow()
    {
        return *static_cast<TClassChildPanel_180D330*>(Form->ChildPanel_180D330->Child());
    }

    void Choose(const std::filesystem::path& path)
    {
        Backend.OpenAnswers.push_back(path.string());
        Backend.Click(ArchiveRow().ButtonLoad->Handle());
    }
    // Types the destination and presses "UnZipAll to folder".
    void ExtractAllTo(const std::filesystem::path& folder)
    {
        Backend.Type(FolderRow().Edit->Handle(), folder.string());
        Backend.Click(ArchiveRow().ButtonUnZipAll->Handle());
    }
    bool WaitForWorker()
    {
        return PumpUntil([this] { return !Form->UnZIP->IsWorkerRunning(); });
    }
};

// name -> content of n entries in two folders.
std::map<std::string, std::string> Entries(int n, size_t size)
{
    std::map<std::string, std::string> entries;
    for (int k = 0; k < n; ++k) {
        std::string content(size, '\0');
        for (size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(k)) % 26);
        entries[(k % 2 == 0 ? "even/" : "odd/deeper/") + std::to_string(k) + ".txt"] = content;
    }
    return entries;
}

std::string ArchiveOf(const std::map<std::string, std::string>& entries)
{
    ziptest::TZipBuilder builder;
    for (const auto& [name, content] : entries)
        builder.Stored(name, content);
    return builder.BuildString();
}

TEST_F(TBrowserExtractTest, WritesEveryEntryWhileTheBarFollows)
{
    const auto dir = apptest::ThisTestDir();
    const auto entries = Entries(12, 3000);
    const auto archive = WriteFile(dir / "twelve.zip", ArchiveOf(entries));
    Start();
    Backend.FireTimers(); // the default destination, replaced below
    Choose(archive);
    const size_t before = Backend.Calls.size();
    ExtractAllTo(dir / "out" / "new"); // missing folders are made
    ASSERT_TRUE(WaitForWorker());

    EXPECT_EQ(FilesBelow(dir / "out" / "new"), entries);
    std::vector<std::string> progress;
    for (size_t k = before; k < Backend.Calls.size(); ++k)
        if (Backend.Calls[k].starts_with("Range ") || Backend.Calls[k].starts_with("Position "))
            progress.push_back(Backend.Calls[k].substr(0, Backend.Calls[k].find(' ')) + " " +
                               Backend.Calls[k].substr(Backend.Calls[k].rfind(' ') + 1));
    std::vector<std::string> expected = {"Range 12"};
    for (int k = 1; k <= 12; ++k)
        expected.push_back("Position " + std::to_string(k));
    expected.push_back("Position 0");
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(Shown(Form->Memo), "");
}

TEST_F(TBrowserExtractTest, AFailureDuringExtractionShowsInTheTextPane)
{
    const auto dir = apptest::ThisTestDir();
    std::string damaged = ziptest::TZipBuilder().Stored("good.txt", "good").Stored("bad.txt", "crc!").BuildString();
    damaged[30 + 8 + 4 + 30 + 7] ^= 0x20; // a byte of bad.txt's data
    const auto archive = WriteFile(dir / "damaged.zip", damaged);
    Start();
    Choose(archive);
    ExtractAllTo(dir / "out");
    ASSERT_TRUE(WaitForWorker());
    EXPECT_EQ(Shown(Form->Memo), std::string(UnZipErrorText(ZipErrCrc)) +
                                     ": bad.txt: its data do not match their checksum (CRC): the archive is damaged");
    EXPECT_EQ(apptest::ReadFile(dir / "out" / "good.txt"), "good");
    EXPECT_EQ(ArchiveRow().ProgressBar->Handle()->Position, 0);
}

TEST_F(TBrowserExtractTest, AFolderThatCannotBeMadeShowsInTheTextPane)
{
    const auto dir = apptest::ThisTestDir();
    const auto archive = WriteFile(dir / "one.zip", ArchiveOf(Entries(1, 10)));
    WriteFile(dir / "file", "a file where a folder should be");
    Start();
    Choose(archive);
    ExtractAllTo(dir / "file" / "below");
    ASSERT_TRUE(WaitForWorker());
    EXPECT_EQ(Shown(Form->Memo), "Not directory exists: " + (dir / "file" / "below").string() + " cannot be made");
}

TEST_F(TBrowserExtractTest, ExtractingBeforeAnyArchiveSaysSoAndMakesNothing)
{
    const auto dir = apptest::ThisTestDir();
    Start();
    ExtractAllTo(dir / "empty");
    ASSERT_TRUE(WaitForWorker());
    EXPECT_FALSE(std::filesystem::exists(dir / "empty"));
    EXPECT_EQ(Shown(Form->Memo), "Error Accessing file: no archive is loaded");
    EXPECT_EQ(ArchiveRow().ProgressBar->Handle()->Max, 0);
}

// The window closes while the worker waits for the window thread to take a value.
TEST_F(TBrowserExtractTest, ClosingWhileValuesArePendingStopsTheWorker)
{
    const auto dir = apptest::ThisTestDir();
    const auto entries = Entries(40, 200000);
    const auto archive = WriteFile(dir / "forty.zip", ArchiveOf(entries));
    Start();
    Choose(archive);
    ExtractAllTo(dir / "out");
    ASSERT_TRUE(PumpUntil([this] { return ArchiveRow().ProgressBar->Handle()->Position >= 2; }));
    Backend.Close(Form->MainForm->Handle());
    Form.reset(); // joins the worker

    const auto written = FilesBelow(dir / "out");
    EXPECT_GE(written.size(), 2u);
    for (const auto& [name, content] : written) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(entries.contains(name));
        EXPECT_EQ(content, entries.at(name)); // whole, never cut short
    }
}

// The same through the program's entry routine: the message loop ends, the
// container goes, the worker stops and nothing is written afterwards.
TEST(TBrowserProgramTest, ClosingDuringExtractionEndsTheProgramPromptly)
{
    core::ResetDelivery();
    core::TStartList::Reset();
    ui::TNullBackend backend;
    ui::SetBackend(&backend);
    const auto dir = apptest::ThisTestDir();
    const auto entries = Entries(40, 200000);
    const auto archive = WriteFile(dir / "forty.zip", ArchiveOf(entries));

    bool sawWindow = false;
    const int exitCode = apptest::RunProgram(
        [] { return RunUnzipView(""); },
        {[&] {
             TClassMainForm_2164860& form = *ClassMainForm_2164860;
             auto& archiveRow = *static_cast<TClassChildPanel_180D280*>(form.ChildPanel_180D280->Child());
             auto& folderRow = *static_cast<TClassChildPanel_180D330*>(form.ChildPanel_180D330->Child());
             sawWindow = form.MainForm->Handle()->Visible;
             backend.OpenAnswers.push_back(archive.string());
             backend.Click(archiveRow.ButtonLoad->Handle());
             backend.Type(folderRow.Edit->Handle(), (dir / "out").string());
             backend.Click(archiveRow.ButtonUnZipAll->Handle());
         },
         [&] { backend.Close(ClassMainForm_2164860->MainForm->Handle()); }});

    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(ClassMainForm_2164860, nullptr);
    EXPECT_EQ(backend.LiveControls(), 0);
    const auto written = FilesBelow(dir / "out");
    for (const auto& [name, content] : written) {
        SCOPED_TRACE(name);
        EXPECT_EQ(content, entries.at(name));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(FilesBelow(dir / "out"), written); // the worker is gone
    ui::SetBackend(nullptr);
    core::ResetDelivery();
    core::TStartList::Reset();
}

} // namespace
