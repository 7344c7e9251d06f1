// Names as long and as deep as the format allows: extract, test and patterns over
// them take memory in proportion to the names, not to their squares. Each run is a
// child process whose peak memory is read when it ends; outside the sanitizer
// builds (whose shadow memory no limit allows) it also runs under a data limit.
#include "QuillonRig.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qrig;

namespace {

constexpr long MemoryLimit = 256L << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

struct TPeakRun {
    int Exit = -1;
    long PeakBytes = 0;
};

// quillon with `arguments` in `dir`, output to /dev/null, under the data limit.
TPeakRun RunMeasured(const fs::path& dir, const std::vector<std::string>& arguments)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        if (!Sanitized) {
            const rlimit limit{static_cast<rlim_t>(MemoryLimit), static_cast<rlim_t>(MemoryLimit)};
            ::setrlimit(RLIMIT_DATA, &limit);
        }
        std::vector<char*> argv{const_cast<char*>(QUILLON_EXE)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::freopen("/dev/null", "w", stdout);
        ::freopen("/dev/null", "w", stderr);
        ::execv(QUILLON_EXE, argv.data());
        ::_exit(127);
    }
    TPeakRun run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        run.PeakBytes = usage.ru_maxrss * 1024L;
    }
    return run;
}

std::string Deep(char letter, int levels, const std::string& name)
{
    std::string path;
    for (int i = 0; i < levels; ++i)
        (path += letter) += '/';
    return path + name;
}

} // namespace

TEST(LongNames, DeepNamesTakeMemoryInProportion)
{
    const fs::path dir = ThisTestDir("quillon");
    ziptest::TZipBuilder archive;
    // Four names of 65,535 bytes, 32,767 levels deep: refused as too long.
    for (const char* last : {"w", "x", "y", "z"})
        archive.Stored(Deep('a', 32767, last), "long");
    // 300 names of about 3,900 bytes, 1,950 levels deep: written.
    for (int i = 0; i < 300; ++i)
        archive.Stored(Deep('b', 1950, "f" + std::to_string(1000 + i)), "deep");
    WriteFile(dir / "deep.zip", archive.Build());

    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exit;
    } runs[] = {
        {"extract, replacing, on two threads", {"extract", "-o", "deep.zip", "out"}, 1},
        {"extract with a pattern", {"extract", "-o", "deep.zip", "picked", "*/f11*", "*a/w"}, 1},
        {"test", {"test", "deep.zip"}, 0},
        {"list", {"list", "-l", "deep.zip"}, 0},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        ::setenv("QUILLON_THREADS", "2", 1);
        const TPeakRun run = RunMeasured(dir, r.arguments);
        ::unsetenv("QUILLON_THREADS");
        EXPECT_EQ(run.Exit, r.exit);
        EXPECT_LT(run.PeakBytes, MemoryLimit);
    }
    const fs::path written = dir / "out" / Deep('b', 1950, "f1299");
    EXPECT_EQ(ReadFile(written), "deep");
    EXPECT_EQ(ReadFile(dir / "picked" / Deep('b', 1950, "f1100")), "deep");
    EXPECT_FALSE(fs::exists(dir / "picked" / Deep('b', 1950, "f1000")));
    EXPECT_FALSE(fs::exists(dir / "out" / "a"));
}
