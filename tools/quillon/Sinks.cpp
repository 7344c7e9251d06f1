// The counting and standard-output sinks.
#include "Sinks.h"

#include <cerrno>
#include <cstdio>

int32_t TCountingSink::Write(const void*, int32_t count)
{
    Written += count;
    return count;
}

int32_t TStdoutSink::Write(const void* buffer, int32_t count)
{
    // After a failure nothing more is written, and the first error is kept.
    if (Error != 0)
        return 0;
    // Cleared so that an older errno is not taken for this write's; EIO stands in when none is
    // set.
    errno = 0;
    const size_t written = std::fwrite(buffer, 1, static_cast<size_t>(count), stdout);
    if (written < static_cast<size_t>(count))
        Error = errno != 0 ? errno : EIO;
    Written += static_cast<int64_t>(written);
    return static_cast<int32_t>(written);
}
