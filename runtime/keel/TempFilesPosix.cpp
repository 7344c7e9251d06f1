// Removing the noted temporary files on POSIX: unlinkat in their folders, and
// handlers for the signals that end a program from outside (Ctrl+C, kill, the
// terminal or the session going away).
#include "keel/TempFiles.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace keel {

namespace {

constexpr int Interruptions[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterruption(int signal)
{
    const int saved = errno;
    RemoveTempFiles();
    // The process ends as the signal would have ended it: the default action is
    // back, and the signal, blocked while this handler runs, arrives on return.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
    errno = saved;
}

} // namespace

namespace detail {

bool RemoveNotedFile(int folder, const char* name)
{
    return ::unlinkat(folder, name, 0) == 0;
}

} // namespace detail

void RemoveTempFilesWhenInterrupted()
{
    struct sigaction action {};
    action.sa_handler = OnInterruption;
    sigemptyset(&action.sa_mask);
    for (const int signal : Interruptions)
        sigaddset(&action.sa_mask, signal); // a second interruption waits for the first one's pass
    action.sa_flags = SA_RESTART;
    for (const int signal : Interruptions) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) != 0)
            continue;
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)
            continue; // ignored when the program started (nohup, a background job): it stays so
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace keel
