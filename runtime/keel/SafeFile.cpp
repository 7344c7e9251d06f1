// The platform-independent parts of the safe writer.
#include "keel/SafeFile.h"
#include "keel/SafePath.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace keel {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

bool IsWindowsReservedName(std::string_view part)
{
    if (part.empty())
        return false;
    // Windows drops trailing dots and blanks: "a." would be written as "a".
    if (part.back() == '.' || part.back() == ' ')
        return part != "." && part != "..";
    // A device name stays a device with any extension: "aux.txt", "COM1.log".
    const std::string_view stem = part.substr(0, part.find('.'));
    constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::any_of(std::begin(devices), std::end(devices), [&](std::string_view d) { return EqualsNoCase(stem, d); }))
        return true;
    return stem.size() == 4 && (EqualsNoCase(stem.substr(0, 3), "COM") || EqualsNoCase(stem.substr(0, 3), "LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

TRelativePath SplitRelativePath(std::string_view path, bool windowsNames, bool folder)
{
    TRelativePath split;
    // The system reads a name up to its first NUL: "..\0" would be "..", "a\0b" would be "a".
    if (path.find('\0') != std::string_view::npos) {
        split.Refusal = "the name holds a NUL byte";
        return split;
    }
    // '/' separates parts for every system, '\\' for ours: a part holds neither.
    if (!path.empty() && (path.front() == '\\' || path.front() == '/')) {
        split.Refusal = "an absolute path would leave the destination";
        split.Escapes = true;
        return split;
    }
    std::vector<std::string_view> parts;
    for (size_t start = 0; start <= path.size();) {
        const size_t end = std::min(path.find_first_of("\\/", start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            split.Refusal = "a \"..\" part would leave the destination";
            split.Escapes = true;
            return split;
        }
        if (windowsNames && part.find(':') != std::string_view::npos) {
            split.Refusal = "\"" + std::string(part) + "\" names a drive or a stream";
            split.Escapes = true;
            return split;
        }
        if (windowsNames && IsWindowsReservedName(part)) {
            split.Refusal = "\"" + std::string(part) + "\" names a device or loses its trailing dot or blank";
            // Windows drops trailing dots and blanks: "..." and ". ." are ".." there
            split.Escapes = part.find_first_not_of(". ") == std::string_view::npos &&
                            std::count(part.begin(), part.end(), '.') >= 2;
            return split;
        }
        parts.push_back(part);
    }
    // after the parts: a long path that would also leave the destination says so
    if (path.size() > MaxRelativePathLen) {
        split.Refusal = "name too long (" + std::to_string(path.size()) + " bytes, at most " +
                        std::to_string(MaxRelativePathLen) + ")";
        return split;
    }
    if (folder) {
        split.Folders = std::move(parts);
        return split;
    }
    if (parts.empty() || path.back() == '\\' || path.back() == '/') {
        split.Refusal = "no file name";
        return split;
    }
    split.Name = parts.back();
    parts.pop_back();
    split.Folders = std::move(parts);
    return split;
}

int64_t TSafeFile::Seek(int64_t)
{
    return Written;
}

void TSafeFile::SetAttributes(uint32_t mode, int64_t modTime)
{
    Mode = mode & 0777;
    ModTime = modTime;
}

void TSafeFile::Fail(TWriteStatus status, std::string reason)
{
    if (Outcome != TWriteStatus::Ok)
        return; // the first failure is the one to report
    Outcome = status;
    Why = std::move(reason);
}

} // namespace keel
