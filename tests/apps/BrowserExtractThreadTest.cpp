// The browser's "UnZipAll to folder" driven as a user would, over the null
// backend: the worker writes every entry while the progress bar follows the
// bytes, Cancel and Escape stop it, a failure reaches the text pane, and closing
// the window during an extraction ends the program promptly with the worker
// stopped and no partial file left.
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
    // The bar counts thousandths of the bytes: from 0 to 1000, rising, then back to
    // 0. Cancel shows for the time of the extraction.
    const std::string cancel = ui::TNullBackend::Name(ArchiveRow().ButtonCancel->Handle());
    std::vector<std::string> seen;
    std::vector<int> positions;
    for (size_t k = before; k < Backend.Calls.size(); ++k) {
        const std::string& call = Backend.Calls[k];
        if (call.starts_with("Range ") || call == "Show " + cancel || call == "Hide " + cancel)
            seen.push_back(call.starts_with("Range ") ? "Range " + call.substr(call.rfind(' ') + 1) : call);
        if (call.starts_with("Position ")) {
            positions.push_back(std::stoi(call.substr(call.rfind(' ') + 1)));
            if (seen.back() != "Position")
                seen.push_back("Position");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Show " + cancel, "Range 1000", "Position", "Hide " + cancel}));
    ASSERT_GE(positions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1));
    EXPECT_EQ(positions[positions.size() - 2], 1000);
    EXPECT_EQ(positions.back(), 0);
    EXPECT_FALSE(ArchiveRow().ButtonCancel->Handle()->Visible);
    EXPECT_EQ(Shown(Form->Memo), "");
}

// Cancel (the button, or Escape anywhere in the window) stops the extraction
// between two of its buffers: the entries written before stay whole, the one
// being written leaves no file, and Cancel hides again.
TEST_F(TBrowserExtractTest, CancelOrEscapeStopsTheExtraction)
{
    const auto dir = apptest::ThisTestDir();
    const auto entries = Entries(40, 200000);
    const auto archive = WriteFile(dir / "forty.zip", ArchiveOf(entries));
    const struct {
        const char* what;
        std::function<void()> cancel;
    } ways[] = {
        {"the Cancel button", [this] { Backend.Click(ArchiveRow().ButtonCancel->Handle()); }},
        {"Escape", [this] { Backend.PressEscape(Form->MainForm->Handle()); }},
    };
    Start();
    Choose(archive);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const auto out = dir / way.what;
        ExtractAllTo(out);
        ui::TNativeControl& bar = *ArchiveRow().ProgressBar->Handle();
        ASSERT_TRUE(PumpUntil([&] { return bar.Position >= 100; })); // four entries or more
        // Shown left of the bar, the path box narrower by as much: nothing covered.
        EXPECT_TRUE(ArchiveRow().ButtonCancel->Handle()->Visible);
        EXPECT_EQ(Bounds(ArchiveRow().ButtonCancel), (ui::TRect{619, 5, 75, 20}));
        EXPECT_EQ(Bounds(ArchiveRow().ProgressBar), (ui::TRect{699, 5, 100, 20}));
        EXPECT_EQ(Bounds(ArchiveRow().Edit), (ui::TRect{5, 5, 609, 20}));
        way.cancel();
        ASSERT_TRUE(WaitForWorker());
        ASSERT_TRUE(PumpUntil([&] { return !ArchiveRow().ButtonCancel->Handle()->Visible; }));

        const auto written = FilesBelow(out);
        EXPECT_GE(written.size(), 3u);
        EXPECT_LT(written.size(), entries.size());
        for (const auto& [name, content] : written) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(entries.contains(name));
            EXPECT_EQ(content, entries.at(name));
        }
        EXPECT_EQ(bar.Position, 0);
        EXPECT_EQ(Bounds(ArchiveRow().Edit), (ui::TRect{5, 5, 689, 20})) << "the path box as it was";
        // What is listed stays, and a new extraction may start.
        EXPECT_EQ(Items(Form->ListBox).size(), entries.size());
    }
    // Pressed with no extraction running, they change nothing.
    Backend.PressEscape(Form->MainForm->Handle());
    EXPECT_FALSE(Form->UnZIP->IsWorkerRunning());
    EXPECT_EQ(Items(Form->ListBox).size(), entries.size());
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
    // Nothing started: the bar as it was, Cancel never shown.
    EXPECT_EQ(ArchiveRow().ProgressBar->Handle()->Max, 100);
    EXPECT_EQ(ArchiveRow().ProgressBar->Handle()->Position, 0);
    EXPECT_TRUE(
        apptest::CallsStarting(Backend.Calls, "Show " + ui::TNullBackend::Name(ArchiveRow().ButtonCancel->Handle()))
            .empty());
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
    // 75 thousandths of 40 entries: three of them written
    ASSERT_TRUE(PumpUntil([this] { return ArchiveRow().ProgressBar->Handle()->Position >= 75; }));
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
