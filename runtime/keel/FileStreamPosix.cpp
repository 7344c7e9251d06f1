// File stream on POSIX descriptors. Share modes have no equivalent here.
#include "keel/FileStream.h"
#include "keel/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace keel {

// Supplies the system calls beneath the buffered stream: opening, reading and writing at a given
// offset, and cutting. pread and pwrite take the offset as an argument, so the descriptor's own
// offset plays no part and Pos alone says where the stream stands. An Fd of -1 means not open.
struct TFileStream::THandle {
    int Fd = -1;
};

TFileStream::TFileStream(std::string_view path, TFileMode mode, TPathForm form) : Handle(new THandle), Mode(mode)
{
    const std::string native = NativePath(path, form);
    const int flags = mode == TFileMode::OpenRead ? O_RDONLY : (O_RDWR | O_CREAT);
    Handle->Fd = ::open(native.c_str(), flags | O_CLOEXEC, 0644);
    struct stat st {};
    // A read-only open succeeds on a folder too, so a folder is closed again here and counts as
    // not opened.
    if (Handle->Fd >= 0 && ::fstat(Handle->Fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(Handle->Fd);
        Handle->Fd = -1;
    }
    if (Handle->Fd >= 0)
        FileSize = st.st_size;
}

TFileStream::~TFileStream()
{
    if (Handle->Fd >= 0)
        ::close(Handle->Fd);
}

bool TFileStream::IsOpen() const
{
    return Handle->Fd >= 0;
}

int32_t TFileStream::ReadAt(int64_t position, void* buffer, int32_t count)
{
    if (Handle->Fd < 0)
        return 0;
    ssize_t n;
    do
        n = ::pread(Handle->Fd, buffer, static_cast<size_t>(count), position);
    while (n < 0 && errno == EINTR);
    // An error counts as 0 bytes, which ends the loop in Read.
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t TFileStream::WriteAt(int64_t position, const void* buffer, int32_t count)
{
    const auto* bytes = static_cast<const char*>(buffer);
    int32_t done = 0;
    // pwrite may take only part: after 3000 of 5000 bytes, the next call sends 2000 at position +
    // 3000.
    while (done < count) {
        const ssize_t n = ::pwrite(Handle->Fd, bytes + done, static_cast<size_t>(count - done), position + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

bool TFileStream::Truncate(int64_t size)
{
    return ::ftruncate(Handle->Fd, size) == 0;
}

} // namespace keel
