// File system helpers on Win32 ANSI calls.
#include "keel/FileSystem.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace keel {

std::string NativePath(std::string_view path, TPathForm)
{
    return std::string(path);
}

bool CreateFolder(std::string_view path)
{
    return CreateDirectoryA(std::string(path).c_str(), nullptr) != 0;
}

bool FolderExists(std::string_view path)
{
    if (path.empty())
        return false;
    const DWORD attr = GetFileAttributesA(std::string(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(std::string_view path)
{
    if (path.empty())
        return false;
    const DWORD attr = GetFileAttributesA(std::string(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(std::string_view path)
{
    return DeleteFileA(std::string(path).c_str()) != 0;
}

std::string TempPath()
{
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n <= MAX_PATH ? std::string(buffer, n) : std::string("C:\\");
}

void SetStdoutBinary()
{
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace keel
