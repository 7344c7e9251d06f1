// What the benchmark programs share (POSIX: posix_spawn and /proc/self/exe).
#include "BenchCommon.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

// Runs other programs for timing, finds the benchmark's own folder and keeps generated archives on
// disk. TimeProcess does one run and BestProcess repeats it through BestOf, so a single -1 ends
// the series. The child gets this process's environment through environ.
extern char** environ;

namespace bench {

double TimeProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the arguments by this null. The pointers lead into argv's
    // strings, which outlive the call.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const TClock::time_point start = TClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The error number is the return value, and there is no child to wait for.
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = Seconds(TClock::now() - start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

double BestProcess(int runs, const std::vector<std::string>& argv)
{
    return BestOf(runs, [&] { return TimeProcess(argv); });
}

std::string SelfFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminating zero, so the length comes from n. "/opt/b/bench_element" then
    // gives "/opt/b".
    const std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/'));
}

void WriteUnlessSameSize(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // tellg() is -1 when there is no file yet
    if (std::ifstream(path, std::ios::binary | std::ios::ate).tellg() == static_cast<std::streamoff>(bytes.size()))
        return;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace bench
