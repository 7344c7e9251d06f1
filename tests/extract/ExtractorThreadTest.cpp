// The extractor on two threads against one: the same tree, outcomes handed to
// OnEntry in archive order and every callback on the calling thread, the same
// bytes reported; archives whose order matters (one path twice, links) are
// written as on one thread.
#include "ExtractRig.h"
#include "Extractor.h"
#include "FileRig.h"
#include "HostileArchives.h"

#include <ctime>
#include <thread>

using namespace rig;

namespace {

// Folders with their own modes and times, each holding files of many sizes, modes
// and times: more entries than one worker's run, so that both threads write.
std::vector<uint8_t> SpreadArchive()
{
    ziptest::TZipBuilder b;
    const uint32_t folderModes[] = {040750, 040700, 040755, 040711};
    const uint32_t fileModes[] = {0100600, 0100644, 0100755};
    uint32_t minute = 0;
    for (int f = 0; f < 4; ++f) {
        const std::string folder = "f" + std::to_string(f) + "/";
        b.Add(xrig::UnixEntry(folder, "", folderModes[f], xrig::Noon + ++minute * xrig::Minute));
        for (int i = 0; i < 12; ++i) {
            const std::string content(static_cast<size_t>(i * i * 997 % 70000), static_cast<char>('a' + i));
            b.Add(xrig::UnixEntry(folder + std::to_string(i) + ".txt", content, fileModes[i % 3],
                                  xrig::Noon + ++minute * xrig::Minute));
        }
    }
    return b.Build();
}

struct TThreadRun {
    TExtractSummary Summary;
    std::vector<std::string> Names; // handed to OnEntry, in order
    int64_t Bytes = 0;
    int Opened = 0;               // streams OpenInput gave
    bool ElsewhereCalled = false; // a callback ran on another thread
};

} // namespace

TEST(ExtractorThreads, TwoThreadsWriteWhatOneWrites)
{
    const fs::path dir = ThisTestDir("extract");
    const int64_t started = std::time(nullptr) - 1;
    const struct {
        std::string Label;
        std::vector<uint8_t> Archive;
        bool Parallel; // the order of the writes cannot change the result
    } cases[] = {
        {"spread", SpreadArchive(), true},
        {"example", ziptest::Bytes(ReadFile(fs::path(QUILLON_TEST_DATA) / "example.zip")), true},
        {"same-path", ziptest::SamePathArchive().Bytes, false},
        {"links",
         ziptest::TZipBuilder()
             .Add(xrig::UnixEntry("d/", "", 040755))
             .Add(xrig::UnixEntry("d/t.txt", "target", 0100644))
             .Add(xrig::UnixEntry("l", "d/t.txt", 0120777))
             .Add(xrig::UnixEntry("d/up", "../l", 0120777))
             .Stored("z.txt", "z")
             .Build(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        keel::TMemoryStream in(c.Archive);
        const std::vector<TZipEntry> entries = xrig::Walk(in).Entries;
        std::vector<std::string> names;
        int64_t total = 0;
        for (const TZipEntry& e : entries) {
            names.push_back(e.Name);
            total += e.IsFolder() || e.IsSymlink() ? 0 : e.Size;
        }

        std::map<std::string, TPathState> trees[2];
        for (const unsigned threads : {1u, 2u}) {
            const fs::path dest = dir / (c.Label + "-" + std::to_string(threads));
            fs::create_directories(dest);
            const std::thread::id caller = std::this_thread::get_id();
            TThreadRun r;
            TExtractOptions options;
            options.Threads = threads;
            options.OpenInput = [&]() -> std::unique_ptr<keel::TStream> {
                ++r.Opened;
                return std::make_unique<keel::TMemoryStream>(c.Archive);
            };
            options.OnEntry = [&](const TZipEntry& e, const TEntryOutcome&) {
                r.Names.push_back(e.Name);
                r.ElsewhereCalled |= std::this_thread::get_id() != caller;
            };
            options.OnBytes = [&](int64_t bytes) {
                r.Bytes += bytes;
                r.ElsewhereCalled |= std::this_thread::get_id() != caller;
            };
            r.Summary = ExtractEntries(in, xrig::Pointers(entries), dest.string(), keel::TPathForm::Native, options);

            EXPECT_EQ(r.Summary.Failures, 0);
            EXPECT_EQ(r.Names, names);
            EXPECT_EQ(r.Bytes, total);
            EXPECT_FALSE(r.ElsewhereCalled);
            EXPECT_EQ(r.Opened > 0, threads > 1 && c.Parallel);
            trees[threads - 1] = TreeState(dest);
            for (auto& [path, state] : trees[threads - 1])
                if (state.ModTime >= started) // a folder no entry names: the time of its run
                    state.ModTime = 0;
        }
        EXPECT_EQ(trees[1], trees[0]);
        EXPECT_GE(trees[0].size(), entries.size() - 1); // "./dup.txt" lands on "dup.txt"
    }
}
