// File system helpers on the wide Win32 calls; paths are UTF-8.
#include "keel/FileSystem.h"
#include "keel/WideText.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>

namespace keel {

// Carries out the path helpers with wide Win32 calls. Paths stay UTF-8 with their separators
// unchanged until the moment of the call, when WidePath or WideName converts them; results such as
// the temporary folder go back to UTF-8.
std::string NativePath(std::string_view path, TPathForm)
{
    return std::string(path);
}

std::filesystem::path FileSystemPath(std::string_view path)
{
    return std::filesystem::path(WidePath(path));
}

std::FILE* OpenCFile(std::string_view path, const char* mode)
{
    std::wstring wideMode;
    for (const char* c = mode; *c != '\0'; ++c)
        wideMode += static_cast<wchar_t>(*c);
    std::wstring wide;
    // _wfopen isn't reached when the name can't be converted, so errno is set here for callers
    // that report it.
    if (!WideName(path, wide)) {
        errno = EINVAL;
        return nullptr;
    }
    return _wfopen(wide.c_str(), wideMode.c_str());
}

bool CreateFolder(std::string_view path)
{
    return CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0;
}

bool FolderExists(std::string_view path)
{
    if (path.empty())
        return false;
    const DWORD attr = GetFileAttributesW(WidePath(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(std::string_view path)
{
    if (path.empty())
        return false;
    const DWORD attr = GetFileAttributesW(WidePath(path).c_str());
    // Whatever exists and is no folder counts as a file.
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(std::string_view path)
{
    return DeleteFileW(WidePath(path).c_str()) != 0;
}

std::string TempPath()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // On success n is the length without the closing NUL; when the buffer is too small it is the
    // size needed, which is above MAX_PATH and so leads to the fallback.
    return n > 0 && n <= MAX_PATH ? Utf8(std::wstring_view(buffer, n)) : std::string("C:\\");
}

std::string MakePrivateTempFolder(std::string_view prefix)
{
    // CreateDirectoryW fails on a name that is taken, so a name found free is ours
    std::random_device random;
    constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = TempPath() + std::string(prefix);
        for (int i = 0; i < 12; ++i)
            path += Letters[random() % (sizeof Letters - 1)];
        if (CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0)
            return path + '\\';
        // Only a taken name is worth another try; a missing parent or denied access would fail the
        // same way each time.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

bool RemoveFolderTree(std::string_view path)
{
    std::error_code ec;
    std::filesystem::remove_all(FileSystemPath(NativePath(path)), ec);
    return !ec;
}

void SetStdoutBinary()
{
    // Text written before the switch must leave the buffer first, while the old mode still applies
    // to it.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace keel
