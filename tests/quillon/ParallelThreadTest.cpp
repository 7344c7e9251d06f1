// quillon extract and test on several threads against one thread: the same files,
// modes, times, messages and exit codes. Labelled "thread": the test script also
// runs these against a quillon built with ThreadSanitizer.
#include "QuillonRig.h"

using namespace qrig;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace {

// `quillon COMMAND` in dir on `threads` threads.
TResult OnThreads(const fs::path& dir, int threads, const std::string& command)
{
    return Quillon(dir, command, "</dev/null", "QUILLON_THREADS=" + std::to_string(threads));
}

} // namespace

// Entries written on several threads give what one thread gives: the same files,
// modes and times, the same messages in archive order, the same exit code. The
// archive mixes folders, failures of every kind, files kept because they exist,
// and sizes from empty to larger than the decoder's window.
TEST(Parallel, ExtractEqualsTheSerialRun)
{
    const fs::path dir = ThisTestDir("quillon");
    TZipBuilder archive;
    TEntryLayout deflated;
    deflated.Method = 8;
    deflated.Data = ziptest::Hex("cb 48 cd c9 c9 07 00");
    deflated.Plain = ziptest::Bytes("hello");
    for (int i = 0; i < 400; ++i) {
        const std::string folder = "f" + std::to_string(i / 37) + "/g" + std::to_string(i % 3) + "/";
        if (i % 37 == 0)
            archive.Add(UnixEntry("f" + std::to_string(i / 37) + "/", "", 040750));
        switch (i % 50) {
        case 7:
            archive.Add(DamagedEntry(folder + "bad" + std::to_string(i)));
            break;
        case 19:
            archive.Stored(folder + "../../../up" + std::to_string(i), "x");
            break;
        case 23:
            archive.Stored(folder + "kept" + std::to_string(i), "new");
            break;
        case 31:
            archive.Stored(folder + "big" + std::to_string(i),
                           std::string(100000 + i, static_cast<char>('a' + i % 26)));
            break;
        default:
            if (i % 2 == 0) {
                deflated.Name = folder + "hello" + std::to_string(i);
                archive.Add(deflated);
            } else {
                archive.Add(
                    UnixEntry(folder + "file" + std::to_string(i), std::string(i, 'x'), 0100600 | (i % 8) << 3));
            }
        }
    }
    WriteFile(dir / "a.zip", archive.Build());

    TResult kept[2], replaced[2];
    std::map<std::string, std::string> trees[2];
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        const std::string out = "out" + std::to_string(threads);
        for (int i = 23; i < 400; i += 50) { // already there: kept and reported
            const fs::path kept = dir / out / ("f" + std::to_string(i / 37)) / ("g" + std::to_string(i % 3)) /
                                  ("kept" + std::to_string(i));
            WriteFile(kept, "old");
            fs::last_write_time(kept, fs::file_time_type()); // the same in both runs
        }
        kept[threads - 1] = OnThreads(dir, threads, "extract a.zip " + out);
        trees[threads - 1] = Attributes(dir / out);
        for (auto& [path, attributes] : trees[threads - 1])
            if (path.ends_with("/") && path.find("/g") != std::string::npos)
                attributes = attributes.substr(0, attributes.find(' ')); // no entry: the time of the run
        replaced[threads - 1] = OnThreads(dir, threads, "extract -o a.zip " + out);
    }
    for (const TResult* r : {kept, replaced}) {
        EXPECT_EQ(r[0].Exit, 1);
        EXPECT_EQ(r[1].Exit, 1);
        EXPECT_EQ(r[0].Err, r[1].Err);
    }
    EXPECT_EQ(trees[0].size(), trees[1].size());
    for (const auto& [path, attributes] : trees[0]) {
        const auto other = trees[1].find(path);
        EXPECT_TRUE(other != trees[1].end() && other->second == attributes)
            << path << ": " << attributes << " against " << (other != trees[1].end() ? other->second : "nothing");
    }
    EXPECT_GT(trees[0].size(), 400u);
    EXPECT_NE(kept[0].Err.find("f1/g1/kept73: exists, kept"), std::string::npos) << kept[0].Err;
    EXPECT_EQ(replaced[0].Err.find("kept"), std::string::npos) << replaced[0].Err;
    EXPECT_NE(replaced[0].Err.find("bad7: CRC mismatch"), std::string::npos) << replaced[0].Err;
}

// quillon test reports in archive order whatever thread decodes an entry: empty
// and tiny entries (tested by the walk's own thread), larger ones (handed to the
// workers), failures of both kinds, over more entries than the test holds at once.
TEST(Parallel, TestEqualsTheSerialRun)
{
    const fs::path dir = ThisTestDir("quillon");
    TZipBuilder archive;
    constexpr int Count = 10000;
    int damaged = 0;
    for (int i = 0; i < Count; ++i) {
        if (i % 41 == 5) {
            TEntryLayout bad = DamagedEntry("bad" + std::to_string(i));
            if (i % 3 == 0) { // large enough for a worker
                bad.Data.assign(3000, 'y');
                bad.Plain.assign(3000, 'z');
            }
            archive.Add(bad);
            ++damaged;
        } else {
            archive.Stored("f" + std::to_string(i), std::string(i % 7 == 0 ? 7000 : i % 5 == 0 ? 0 : i % 100, 'x'));
        }
    }
    WriteFile(dir / "a.zip", archive.Build());
    const TResult serial = OnThreads(dir, 1, "test a.zip");
    EXPECT_EQ(serial.Exit, 1);
    EXPECT_EQ(serial.Out, std::to_string(damaged) + " of " + std::to_string(Count) + " entries failed\n");
    for (int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        const TResult parallel = OnThreads(dir, threads, "test a.zip");
        EXPECT_EQ(parallel.Exit, serial.Exit);
        EXPECT_EQ(parallel.Out, serial.Out);
        EXPECT_EQ(parallel.Err, serial.Err);
    }
}
