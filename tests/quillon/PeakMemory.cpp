// peak_memory PROGRAM [ARGUMENT...]: runs the program, its output thrown away, and
// prints its exit code and the largest resident size it had, in kilobytes. A
// process starts its peak from what its parent held when it forked: this program
// stays small, so the figure is the program's own, whatever ran the measurement.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: peak_memory PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return 1;
    std::printf("%d %ld\n", WEXITSTATUS(status), usage.ru_maxrss);
    return 0;
}
