// doUnZipAll: every entry written below the destination on the worker thread, the
// progress values taken on the window thread in exact order, entries that fail
// (reported, the others written) and the ways an extraction does not start.
#include "PeerArchives.h"
#include "keel/SafePath.h"

using namespace rig;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// Runs doUnZipAll and lets the window thread take values until its worker has ended.
void ExtractAll(keel::TApplication& app, TUnZipRig& rig, std::string_view destination)
{
    rig.UnZipAll(destination);
    ASSERT_TRUE(PumpUntil(app, [&] { return !rig.UnZip->IsWorkerRunning(); })) << "the worker did not end";
}

// What the recorder got but the status line (where the end of an extraction is told).
Lines Events(const TUnZipRig& rig)
{
    Lines events;
    for (const std::string& g : rig.Log->Got)
        if (!g.starts_with("onStatusInfo: "))
            events.push_back(g);
    return events;
}

// The note that leads the status line after an extraction.
std::string EndNote(const TUnZipRig& rig)
{
    const Lines status = rig.Log->On(PointStatusInfo);
    if (status.empty())
        return {};
    const std::string& last = status.back();
    return last.substr(0, last.find(".   ") == std::string::npos ? last.size() : last.find(".   ") + 1);
}

// The files below dir, as relative paths with '/'.
std::set<std::string> FilesBelow(const fs::path& dir)
{
    std::set<std::string> files;
    if (fs::exists(dir))
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file())
                files.insert(fs::relative(e.path(), dir).generic_string());
    return files;
}

Lines Progress(int max, int last)
{
    Lines got = {"onProgresMax: " + std::to_string(max)};
    for (int i = 1; i <= last; ++i)
        got.push_back("onProgress: " + std::to_string(i));
    return got;
}

} // namespace

using UnZipAll = TElementTest;

TEST_F(UnZipAll, PeerArchivesGiveTheFilesOfUnzipAndExactProgress)
{
    if (!HaveTool("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    std::string skipped;
    const std::vector<TPeerArchive> archives = MakePeerArchives(dir, skipped);
    if (archives.empty())
        GTEST_SKIP() << skipped;
    for (const TPeerArchive& archive : archives) {
        SCOPED_TRACE(archive.Variant);
        TUnZipRig rig;
        rig.LoadZip(archive.Path.string());
        rig.Log->Got.clear();
        rig.Log->Threads.clear();
        const fs::path out = dir / ("out_" + archive.Variant);
        ExtractAll(app, rig, out.string()); // no trailing separator

        const int n = static_cast<int>(archive.Entries.size());
        Lines expected = Progress(n, n);
        expected.push_back("onProgress: 0");
        EXPECT_EQ(Events(rig), expected);
        EXPECT_EQ(EndNote(rig), "UnZipAll: " + std::to_string(n) + " files written to " + out.string() + ".");
        for (std::thread::id id : rig.Log->Threads)
            EXPECT_EQ(id, std::this_thread::get_id()) << "every value is taken on the window thread";
        EXPECT_EQ(rig.UnZip->OutFolder, ElementPath(out) + "\\");
        std::set<std::string> expectedFiles;
        for (const TPeerEntry& e : archive.Entries) {
            std::string name = e.Name;
            std::replace(name.begin(), name.end(), '\\', '/');
            expectedFiles.insert(name);
            EXPECT_TRUE(ReadFile(out / name) == UnzipPrint(archive, e)) << name;
        }
        EXPECT_EQ(FilesBelow(out), expectedFiles);
    }
}

TEST_F(UnZipAll, AFailingEntryIsReportedAndTheOthersAreWritten)
{
    keel::TApplication app;
    TEntryLayout bad;
    bad.Name = "3.txt";
    bad.Data = ziptest::Bytes("three");
    bad.Plain = ziptest::Bytes("THREE"); // another CRC
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "a.zip",
              TZipBuilder().Stored("1.txt", "one").Stored("2.txt", "two").Add(bad).Stored("4.txt", "four").Build());
    TUnZipRig rig;
    rig.LoadZip((dir / "a.zip").string());
    rig.Log->Got.clear();
    ExtractAll(app, rig, (dir / "out").string());

    Lines expected = Progress(4, 3);
    expected.insert(expected.end(),
                    {"onError: CRCErr: 3.txt: its data do not match their checksum (CRC): the archive is damaged",
                     "onProgress: 0"});
    EXPECT_EQ(Events(rig), expected);
    EXPECT_EQ(FilesBelow(dir / "out"), (std::set<std::string>{"1.txt", "2.txt", "4.txt"}));
    EXPECT_EQ(ReadFile(dir / "out" / "4.txt"), "four");
    EXPECT_EQ(EndNote(rig), "UnZipAll: 3 files written to " + (dir / "out").string() + ", 1 failed.");
}

TEST_F(UnZipAll, AFolderEntryThatHoldsDataIsMadeAsAFolderOnceItsDataAreChecked)
{
    keel::TApplication app;
    const struct {
        const char* what;
        const char* plain; // the bytes its CRC is of; it holds "x"
        bool intact;
    } cases[] = {{"right CRC", "x", true}, {"wrong CRC", "y", false}};
    const fs::path dir = ThisTestDir();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = dir / c.what;
        TEntryLayout folder;
        folder.Name = "data/";
        folder.Data = ziptest::Bytes("x");
        folder.Plain = ziptest::Bytes(c.plain);
        WriteFile(base / "a.zip", TZipBuilder().Stored("a.txt", "A").Add(folder).Stored("b.txt", "B").Build());
        TUnZipRig rig;
        rig.LoadZip((base / "a.zip").string());
        EXPECT_EQ(rig.Log->On(PointLoadZIP).back(), "a.txt\r\nb.txt\r\n") << "no file";
        EXPECT_EQ(rig.UnZip->FileCount, 2);
        rig.Log->Got.clear();
        ExtractAll(app, rig, (base / "out").string());

        EXPECT_EQ(ReadFile(base / "out" / "a.txt"), "A");
        if (c.intact) {
            EXPECT_EQ(Events(rig), (Lines{"onProgresMax: 2", "onProgress: 1", "onProgress: 2", "onProgress: 0"}));
            EXPECT_EQ(FilesBelow(base / "out"), (std::set<std::string>{"a.txt", "b.txt"}));
            EXPECT_TRUE(fs::is_directory(base / "out" / "data"));
        } else {
            ASSERT_EQ(rig.Log->On(PointError).size(), 1u);
            EXPECT_TRUE(rig.Log->On(PointError)[0].starts_with("CRCErr: data\\: ")) << rig.Log->On(PointError)[0];
            EXPECT_FALSE(fs::exists(base / "out" / "data")) << "nothing made of a damaged entry";
            EXPECT_EQ(ReadFile(base / "out" / "b.txt"), "B") << "the entries after it are written";
        }
    }
}

TEST_F(UnZipAll, NamesLeadingOutsideTheDestinationAreRefused)
{
    keel::TApplication app;
    const struct {
        const char* name; // as stored in the archive
        const char* shown;
        const char* elsewhere; // where ':' is a letter: the file it makes inside, if any
    } cases[] = {
        {"../evil.txt", "..\\evil.txt", nullptr},
        {"a/../../evil.txt", "a\\..\\..\\evil.txt", nullptr},
        {"/evil.txt", "\\evil.txt", nullptr},
        {"C:/evil.txt", "C:\\evil.txt", "out/in/C:/evil.txt"},
        {"C:evil.txt", "C:evil.txt", "out/in/C:evil.txt"},
    };
    const fs::path dir = ThisTestDir();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path base = dir / std::to_string(n++);
        WriteFile(base / "a.zip",
                  TZipBuilder().Stored("ok.txt", "ok").Stored(c.name, "evil").Stored("after.txt", "after").Build());
        TUnZipRig rig;
        rig.LoadZip((base / "a.zip").string());
        rig.Log->Got.clear();
        ExtractAll(app, rig, (base / "out" / "in").string());

        if (!keel::WindowsNamesHere && c.elsewhere != nullptr) {
            Lines whole = Progress(3, 3);
            whole.push_back("onProgress: 0");
            EXPECT_EQ(Events(rig), whole);
            EXPECT_EQ(FilesBelow(base),
                      (std::set<std::string>{"a.zip", "out/in/ok.txt", c.elsewhere, "out/in/after.txt"}));
            continue;
        }
        Lines expected = Progress(3, 2);
        expected.insert(expected.end(), {std::string("onError: Extraction stopped, this entry would land outside the "
                                                     "folder: ") +
                                             c.shown,
                                         "onProgress: 0"});
        EXPECT_EQ(Events(rig), expected);
        EXPECT_EQ(FilesBelow(base), (std::set<std::string>{"a.zip", "out/in/ok.txt", "out/in/after.txt"}));
        EXPECT_FALSE(fs::exists("/evil.txt"));
    }
}

TEST_F(UnZipAll, DestinationIsCreatedOrRefused)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "a.zip", TZipBuilder().Stored("x/y.txt", "y").Build());
    WriteFile(dir / "file", "a file where a folder should be");
    const struct {
        const char* what;
        std::string destination;
        bool written;
        std::string error;
    } cases[] = {
        {"missing parents are created", (dir / "new" / "deeper").string(), true, ""},
        {"trailing separator", (dir / "trailing").string() + "/", true, ""},
        {"a file in the way", (dir / "file" / "sub").string(), false,
         "Not directory exists: " + (dir / "file" / "sub").string() + " cannot be made"},
        {"empty", "", false, "Not directory exists: no folder was given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUnZipRig rig;
        rig.LoadZip((dir / "a.zip").string());
        rig.Log->Got.clear();
        if (c.written) {
            ExtractAll(app, rig, c.destination);
            EXPECT_EQ(Events(rig), (Lines{"onProgresMax: 1", "onProgress: 1", "onProgress: 0"}));
            EXPECT_EQ(ReadFile(fs::path(c.destination) / "x" / "y.txt"), "y");
        } else {
            rig.UnZipAll(c.destination);
            EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 1", "onError: " + c.error}));
        }
    }
    EXPECT_FALSE(fs::exists("x/y.txt")) << "never the current folder";
}

// Files already at an entry's path are kept (they may be the user's edits) and
// counted at the end; the other entries are written.
TEST_F(UnZipAll, SettingBeforeRequestAndExistingFilesKept)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "a.zip", TZipBuilder().Stored("f.txt", "new").Stored("empty", "").Stored("g.txt", "g").Build());
    WriteFile(dir / "setting" / "f.txt", "edited by the user");
    WriteFile(dir / "setting" / "empty", "was not empty");
    TUnZipRig rig;
    rig.UnZip->OutDIR = (dir / "setting").string();
    rig.LoadZip((dir / "a.zip").string());
    rig.Log->Got.clear();
    ExtractAll(app, rig, (dir / "request").string());
    EXPECT_EQ(ReadFile(dir / "setting" / "f.txt"), "edited by the user");
    EXPECT_EQ(ReadFile(dir / "setting" / "empty"), "was not empty");
    EXPECT_EQ(ReadFile(dir / "setting" / "g.txt"), "g");
    EXPECT_FALSE(fs::exists(dir / "request"));
    EXPECT_EQ(Events(rig), (Lines{"onProgresMax: 3", "onProgress: 1", "onProgress: 0"})) << "no failure text";
    EXPECT_EQ(EndNote(rig), "UnZipAll: 1 file written to " + (dir / "setting").string() +
                                ", 2 kept (a file of that name was there).");

    // a second run releases the finished worker and runs again
    rig.Log->Got.clear();
    rig.UnZip->OutDIR = "";
    ExtractAll(app, rig, (dir / "request").string());
    EXPECT_EQ(Events(rig),
              (Lines{"onProgresMax: 3", "onProgress: 1", "onProgress: 2", "onProgress: 3", "onProgress: 0"}));
    EXPECT_EQ(ReadFile(dir / "request" / "f.txt"), "new");
}

TEST_F(UnZipAll, ProgressMaxIsTheLastListingsCount)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "three.zip", TZipBuilder().Stored("1", "").Stored("2", "").Stored("3", "").Build());
    WriteFile(dir / "one.zip", TZipBuilder().Stored("only", "").Build());
    TUnZipRig rig;
    rig.LoadZip((dir / "three.zip").string());
    core::Unlink(rig.UnZip->onLoadZIP); // the next archive is taken but not listed
    rig.LoadZip((dir / "one.zip").string());
    rig.Log->Got.clear();
    ExtractAll(app, rig, (dir / "out").string());
    EXPECT_EQ(Events(rig), (Lines{"onProgresMax: 3", "onProgress: 1", "onProgress: 0"}));
}

TEST_F(UnZipAll, WithoutAnArchiveNothingIsMadeAndTheReasonIsSent)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    TUnZipRig rig;
    ExtractAll(app, rig, (dir / "out").string());
    EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 0", "onError: Error Accessing file: no archive is loaded"}));
    EXPECT_FALSE(fs::exists(dir / "out")) << "no folder for an archive that fails its test";

    // after a failed load the same: the list was cleared, and the reason is given again
    WriteFile(dir / "notes.zip", "not an archive");
    rig.LoadZip((dir / "notes.zip").string());
    rig.Log->Got.clear();
    ExtractAll(app, rig, (dir / "out").string());
    EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 0", "onError: Error Accessing file: " + (dir / "notes.zip").string() +
                                                          ": not a ZIP archive"}));
    EXPECT_FALSE(fs::exists(dir / "out"));

    // an archive of folders only has nothing to write, and that is no failure
    WriteFile(dir / "folders.zip", TZipBuilder().Stored("a/", "").Build());
    rig.LoadZip((dir / "folders.zip").string());
    rig.Log->Got.clear();
    ExtractAll(app, rig, (dir / "out").string());
    EXPECT_EQ(Events(rig), (Lines{"onProgresMax: 0", "onProgress: 0"}));
    EXPECT_TRUE(fs::is_directory(dir / "out" / "a"));
}
