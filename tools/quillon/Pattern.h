// Picking the entries that the command line names, by patterns (core::TPattern).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/NamePattern.h"

class TEntryFilter {
public:
    explicit TEntryFilter(std::vector<std::string> patterns);
    // True when no pattern was given or one of them picks the name; notes which did.
    bool Picks(std::string_view name);
    // The patterns that picked nothing so far.
    std::vector<std::string> Unused() const;

private:
    std::vector<std::string> Patterns;
    std::vector<core::TPattern> Matchers;
    std::vector<bool> Used;
};
