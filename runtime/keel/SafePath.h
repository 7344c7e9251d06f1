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
};

// Splits a '\'-separated path below a destination. Empty and "." parts are dropped;
// "..", an empty file name and paths longer than MaxRelativePathLen are refused.
// With `windowsNames`, device names and parts ending in a dot or blank are too.
TRelativePath SplitRelativePath(std::string_view path, bool windowsNames);

} // namespace keel
