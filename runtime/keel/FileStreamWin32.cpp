// File stream on Win32 handles, with the share modes the system relies on.
#include "keel/FileStream.h"
#include "keel/WideText.h"

#include <windows.h>

namespace keel {

// Supplies the Win32 calls beneath the buffered stream. Reads, writes and cuts all go through the
// handle's single file pointer, so each first moves it to the position it was given; nothing
// relies on where the last call left it. INVALID_HANDLE_VALUE means not open, and then reads yield
// 0 bytes.
struct TFileStream::THandle {
    HANDLE File = INVALID_HANDLE_VALUE;
};

TFileStream::TFileStream(std::string_view path, TFileMode mode, TPathForm) : Handle(new THandle), Mode(mode)
{
    // a name that is no UTF-8 opens nothing
    const std::wstring native = WidePath(path);
    // Granting only FILE_SHARE_READ also makes the open fail while another handle has the file
    // open for writing.
    if (mode == TFileMode::OpenRead)
        Handle->File = CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    else
        Handle->File = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size{};
    // If the size can't be had, FileSize stays 0 and Read returns nothing.
    if (Handle->File != INVALID_HANDLE_VALUE && GetFileSizeEx(Handle->File, &size))
        FileSize = size.QuadPart;
}

TFileStream::~TFileStream()
{
    if (Handle->File != INVALID_HANDLE_VALUE)
        CloseHandle(Handle->File);
}

bool TFileStream::IsOpen() const
{
    return Handle->File != INVALID_HANDLE_VALUE;
}

static bool SetPosition(HANDLE file, int64_t position)
{
    LARGE_INTEGER to{};
    to.QuadPart = position;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

int32_t TFileStream::ReadAt(int64_t position, void* buffer, int32_t count)
{
    DWORD n = 0;
    // At the end of the file ReadFile succeeds with n at 0, so the end and an error look alike to
    // Read.
    if (!IsOpen() || !SetPosition(Handle->File, position) ||
        !ReadFile(Handle->File, buffer, static_cast<DWORD>(count), &n, nullptr))
        return 0;
    return static_cast<int32_t>(n);
}

int32_t TFileStream::WriteAt(int64_t position, const void* buffer, int32_t count)
{
    DWORD n = 0;
    if (!SetPosition(Handle->File, position) ||
        !WriteFile(Handle->File, buffer, static_cast<DWORD>(count), &n, nullptr))
        return 0;
    return static_cast<int32_t>(n);
}

bool TFileStream::Truncate(int64_t size)
{
    // SetEndOfFile cuts at the file pointer, so the move must come first.
    return SetPosition(Handle->File, size) && SetEndOfFile(Handle->File) != 0;
}

} // namespace keel
