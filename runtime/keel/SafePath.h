// The platform-independent half of the safe writer: splitting a relative path
// into its parts and refusing the ones that would leave the destination.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace keel {

struct TRelativePath {
    std::vector<std::string_view> Folders; // folder parts, outermost first
    std::string_view Name;                 // the file's own name
    std::string Refusal;                   // non-empty when the path is refused, and why
    bool Escapes = false;                  // refused because it would land outside the destination
                                           // (on Windows also a drive, a stream or "..." there)
};

// Splits a path below a destination, '\' between its parts ('/' too: every system
// takes it as one): the one place that decides whether a path stays below it.
// Empty and "." parts are dropped; a leading separator,
// "..", a NUL byte anywhere (the system would end the name there), an empty file
// name and paths longer than MaxRelativePathLen are refused.
// With `windowsNames`, so are device names, parts ending in a dot or blank and
// parts holding ':' (a drive, "C:x", or a stream, "a:s"); elsewhere ':' is a
// letter like any other ("perl::Module.3pm").
// With `folder`, the path names a folder: every part goes to Folders, Name stays
// empty and an empty path is the destination itself.
TRelativePath SplitRelativePath(std::string_view path, bool windowsNames, bool folder = false);

// The names this platform's file system takes: Windows names on Windows.
#ifdef _WIN32
constexpr bool WindowsNamesHere = true;
#else
constexpr bool WindowsNamesHere = false;
#endif

} // namespace keel
