// doUnZipAll: every entry written below the destination on the worker thread, the
// progress values taken on the window thread in exact order, and the ways an
// extraction ends early (a failing entry, a name leading outside, no destination).
#include "PeerArchives.h"
#include "keel/SafePath.h"

using namespace rig;
using ziptest::TEntrySpec;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// Runs doUnZipAll and lets the window thread take values until the final 0 arrives.
void ExtractAll(keel::TApplication& app, TUnZipRig& rig, std::string_view destination)
{
    rig.UnZipAll(destination);
    const bool ended = PumpUntil(app, [&] {
        const Lines progress = rig.Log->On(PointProgress);
        return !progress.empty() && progress.back() == "0";
    });
    ASSERT_TRUE(ended) << "no final onProgress 0";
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
        EXPECT_EQ(rig.Log->Got, expected);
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

TEST_F(UnZipAll, AFailingEntryEndsTheExtractionWithItsText)
{
    keel::TApplication app;
    TEntrySpec bad;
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

    Lines expected = Progress(4, 2);
    expected.insert(expected.end(), {"onError: CRCErr: 3.txt", "onProgress: 0"});
    EXPECT_EQ(rig.Log->Got, expected);
    EXPECT_EQ(ReadFile(dir / "out" / "2.txt"), "two");
    EXPECT_FALSE(fs::exists(dir / "out" / "4.txt")) << "nothing after the failing entry";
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
        TEntrySpec folder;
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
            EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 2", "onProgress: 1", "onProgress: 2", "onProgress: 0"}));
            EXPECT_EQ(FilesBelow(base / "out"), (std::set<std::string>{"a.txt", "b.txt"}));
            EXPECT_TRUE(fs::is_directory(base / "out" / "data"));
        } else {
            EXPECT_EQ(rig.Log->On(PointError), Lines{"CRCErr: data\\"});
            EXPECT_FALSE(fs::exists(base / "out" / "data")) << "nothing made of a damaged entry";
        }
    }
}

TEST_F(UnZipAll, NamesLeadingOutsideTheDestinationEndTheExtraction)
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
            EXPECT_EQ(rig.Log->Got, whole);
            EXPECT_EQ(FilesBelow(base),
                      (std::set<std::string>{"a.zip", "out/in/ok.txt", c.elsewhere, "out/in/after.txt"}));
            continue;
        }
        Lines expected = Progress(3, 1);
        expected.insert(expected.end(), {std::string("onError: Extraction stopped, this entry would land outside the "
                                                     "folder: ") +
                                             c.shown,
                                         "onProgress: 0"});
        EXPECT_EQ(rig.Log->Got, expected);
        EXPECT_EQ(FilesBelow(base), (std::set<std::string>{"a.zip", "out/in/ok.txt"}));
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
    } cases[] = {
        {"missing parents are created", (dir / "new" / "deeper").string(), true},
        {"trailing separator", (dir / "trailing").string() + "/", true},
        {"a file in the way", (dir / "file" / "sub").string(), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUnZipRig rig;
        rig.LoadZip((dir / "a.zip").string());
        rig.Log->Got.clear();
        if (c.written) {
            ExtractAll(app, rig, c.destination);
            EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 1", "onProgress: 1", "onProgress: 0"}));
            EXPECT_EQ(ReadFile(fs::path(c.destination) / "x" / "y.txt"), "y");
        } else {
            rig.UnZipAll(c.destination);
            EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 1", "onError: Not directory exists"}));
        }
    }
    EXPECT_FALSE(fs::exists("x/y.txt")) << "never the current folder";
}

TEST_F(UnZipAll, SettingBeforeRequestAndOverwritingOlderFiles)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "a.zip", TZipBuilder().Stored("f.txt", "new").Stored("empty", "").Build());
    WriteFile(dir / "setting" / "f.txt", "an older and longer file");
    WriteFile(dir / "setting" / "empty", "was not empty");
    TUnZipRig rig;
    rig.UnZip->OutDIR = (dir / "setting").string();
    rig.LoadZip((dir / "a.zip").string());
    ExtractAll(app, rig, (dir / "request").string());
    EXPECT_EQ(ReadFile(dir / "setting" / "f.txt"), "new");
    EXPECT_EQ(ReadFile(dir / "setting" / "empty"), "");
    EXPECT_FALSE(fs::exists(dir / "request"));

    // a second run releases the finished worker and runs again
    rig.Log->Got.clear();
    rig.UnZip->OutDIR = "";
    ExtractAll(app, rig, (dir / "request").string());
    EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 2", "onProgress: 1", "onProgress: 2", "onProgress: 0"}));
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
    EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 3", "onProgress: 1", "onProgress: 0"}));
}

TEST_F(UnZipAll, WithoutAnArchiveNothingIsWrittenAndTheReasonIsSent)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    TUnZipRig rig;
    ExtractAll(app, rig, (dir / "out").string());
    EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 0", "onError: Error Accessing file", "onProgress: 0"}));
    EXPECT_TRUE(FilesBelow(dir).empty());

    // an archive of folders only has nothing to write, and that is no failure
    WriteFile(dir / "folders.zip", TZipBuilder().Stored("a/", "").Build());
    rig.LoadZip((dir / "folders.zip").string());
    rig.Log->Got.clear();
    ExtractAll(app, rig, (dir / "out").string());
    EXPECT_EQ(rig.Log->Got, (Lines{"onProgresMax: 0", "onProgress: 0"}));
}
