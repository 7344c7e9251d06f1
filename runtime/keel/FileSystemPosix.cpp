// File system helpers on POSIX: '\' in our paths becomes '/'.
#include "keel/FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace keel {

// Carries out the path helpers with POSIX calls. Most of them pass their path through NativePath
// just before the system call, while the temporary folder functions turn '/' back into '\' in what
// they return, so callers can keep joining with '\'. FileSystemPath itself converts no separators.
std::filesystem::path FileSystemPath(std::string_view path)
{
    return std::filesystem::path(std::string(path));
}

std::FILE* OpenCFile(std::string_view path, const char* mode)
{
    return std::fopen(std::string(path).c_str(), mode);
}

std::string NativePath(std::string_view path, TPathForm form)
{
    std::string native(path);
    if (form == TPathForm::Native)
        return native;
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

bool CreateFolder(std::string_view path)
{
    return ::mkdir(NativePath(path).c_str(), 0755) == 0;
}

bool FolderExists(std::string_view path)
{
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder.
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(std::string_view path)
{
    struct stat st {};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(std::string_view path)
{
    return ::unlink(NativePath(path).c_str()) == 0;
}

std::string TempPath()
{
    const char* tmp = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back; "/var/tmp" comes back as "\var\tmp\".
    std::string path = tmp && *tmp ? tmp : "/tmp";
    if (path.back() != '/')
        path += '/';
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string MakePrivateTempFolder(std::string_view prefix)
{
    // mkdtemp picks the name and makes the folder with mode 0700 in one step
    std::string pattern = NativePath(TempPath()) + std::string(prefix) + "XXXXXX";
    // mkdtemp would stop reading at a NUL and miss the X's at the end, so such a prefix is
    // refused; otherwise it writes the chosen name over the X's in place.
    if (pattern.find('\0') != std::string::npos || ::mkdtemp(pattern.data()) == nullptr)
        return {};
    for (char& c : pattern)
        if (c == '/')
            c = '\\';
    return pattern + '\\';
}

bool RemoveFolderTree(std::string_view path)
{
    std::error_code ec;
    // A path that doesn't exist sets no error, so the result is true.
    std::filesystem::remove_all(FileSystemPath(NativePath(path)), ec);
    return !ec;
}

void SetStdoutBinary()
{
}

} // namespace keel
