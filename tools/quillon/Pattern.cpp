// Picking entries by the patterns of the command line.
#include "Pattern.h"

TEntryFilter::TEntryFilter(std::vector<std::string> patterns) : Patterns(std::move(patterns))
{
    for (std::string& p : Patterns) {
#ifdef _WIN32
        for (char& c : p)
            if (c == '\\')
                c = '/';
#endif
        // "docs/" becomes "docs"; a lone "/" stays.
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        // Built after the trimming, in the order of Patterns: one index serves Patterns, Matchers
        // and Used.
        Matchers.emplace_back(p);
    }
    Used.assign(Patterns.size(), false);
}

bool TEntryFilter::Picks(std::string_view name)
{
    if (Patterns.empty())
        return true;
    bool picked = false;
    // No stop at the first match: with "*.txt" and "a*", the name "a.txt" marks both as used.
    for (size_t i = 0; i < Patterns.size(); ++i)
        if (Matchers[i].MatchesNameOrFolder(name)) {
            Used[i] = true;
            picked = true;
        }
    return picked;
}

// Patterns come back as trimmed by the constructor.
std::vector<std::string> TEntryFilter::Unused() const
{
    std::vector<std::string> unused;
    for (size_t i = 0; i < Patterns.size(); ++i)
        if (!Used[i])
            unused.push_back(Patterns[i]);
    return unused;
}
