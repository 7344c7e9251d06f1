// Picking entries by name: shell-style patterns (*, ?, [abc], [!abc], [a-z]) in
// which '*' also crosses '/', as unzip's do. A pattern that matches a folder picks
// everything below it too.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// True when the whole name matches the pattern.
bool MatchPattern(std::string_view pattern, std::string_view name);

class TEntryFilter {
public:
    explicit TEntryFilter(std::vector<std::string> patterns);
    // True when no pattern was given or one of them picks the name; notes which did.
    bool Picks(std::string_view name);
    // The patterns that picked nothing so far.
    std::vector<std::string> Unused() const;

private:
    std::vector<std::string> Patterns;
    std::vector<bool> Used;
};
