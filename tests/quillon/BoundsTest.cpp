// Hostile archives through the command line under a memory limit: an entry whose
// data go on past its declared size, entries that share one compressed stream
// (overlapping zip bombs) and a name of 32,767 levels each end `quillon test`
// with a clear exit, in bounded time and memory.
#include "BoundsArchives.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ziptest::DeepName;
using ziptest::NamedArchive;
using ziptest::OverlapArchive;
using ziptest::OversizeArchive;
using ziptest::QuotedOverlapArchive;

namespace {

struct TLimitedRun {
    int Exit = -1;
    long MaxRssKb = 0;
    std::string Err;
};

// Runs a shell command in a child whose address space is limited (not under the
// sanitizers, which reserve terabytes of it) and returns its exit and peak memory.
TLimitedRun RunLimited(const std::string& command, const fs::path& errFile)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit limit{400L << 20, 400L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        const std::string line = "timeout 60 " + command + " >/dev/null 2>'" + errFile.string() + "'";
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    TLimitedRun run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.MaxRssKb = usage.ru_maxrss;
    std::ifstream err(errFile);
    run.Err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

} // namespace

TEST(Bounds, QuillonTestEndsEveryCaseInBoundedMemory)
{
    const fs::path dir = fs::path(QUILLON_TEST_TMP) / "bounds-cli";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
        int testExit; // quillon test decodes without writing, where a name does no harm
    } cases[] = {
        {"oversize.zip", OversizeArchive(), 1},
        {"overlap.zip", OverlapArchive(), 1},
        {"quoted.zip", QuotedOverlapArchive(200, 16 << 20, 0), 1},
        {"deep.zip", NamedArchive(DeepName()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path zip = dir / c.file;
        std::ofstream(zip, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const TLimitedRun test =
            RunLimited("'" + std::string(QUILLON_EXE) + "' test '" + zip.string() + "'", dir / "test.err");
        EXPECT_EQ(test.Exit, c.testExit) << test.Err;
        EXPECT_LT(test.MaxRssKb, 300 << 10);
    }
}
