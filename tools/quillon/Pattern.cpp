// Shell-style matching of entry names.
#include "Pattern.h"

namespace {

// Matches one bracket expression at pattern[0] == '['; `next` receives the index
// after it. A '[' without its ']' is an ordinary character.
bool MatchBracket(std::string_view pattern, char c, size_t& next, bool& isBracket)
{
    size_t i = 1;
    const bool negate = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negate)
        ++i;
    bool found = false;
    bool first = true;
    for (; i < pattern.size() && (first || pattern[i] != ']'); ++i, first = false) {
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            found = found || (static_cast<unsigned char>(pattern[i]) <= static_cast<unsigned char>(c) &&
                              static_cast<unsigned char>(c) <= static_cast<unsigned char>(pattern[i + 2]));
            i += 2;
        } else {
            found = found || pattern[i] == c;
        }
    }
    isBracket = i < pattern.size();
    next = i + 1;
    return found != negate;
}

} // namespace

bool MatchPattern(std::string_view pattern, std::string_view name)
{
    // Iterative matching with one backtrack point: the last '*' seen.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
            continue;
        }
        if (p < pattern.size()) {
            if (pattern[p] == '?') {
                ++p;
                ++n;
                continue;
            }
            if (pattern[p] == '[') {
                size_t next = 0;
                bool isBracket = false;
                const bool hit = MatchBracket(pattern.substr(p), name[n], next, isBracket);
                if (isBracket && hit) {
                    p += next;
                    ++n;
                    continue;
                }
                if (!isBracket && name[n] == '[') {
                    ++p;
                    ++n;
                    continue;
                }
            } else if (pattern[p] == name[n]) {
                ++p;
                ++n;
                continue;
            }
        }
        if (starP == std::string_view::npos)
            return false;
        p = starP + 1;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

TEntryFilter::TEntryFilter(std::vector<std::string> patterns) : Patterns(std::move(patterns))
{
    for (std::string& p : Patterns) {
#ifdef _WIN32
        for (char& c : p)
            if (c == '\\')
                c = '/';
#endif
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
    }
    Used.assign(Patterns.size(), false);
}

bool TEntryFilter::Picks(std::string_view name)
{
    if (Patterns.empty())
        return true;
    bool picked = false;
    for (size_t i = 0; i < Patterns.size(); ++i) {
        // the whole name, or a folder above it
        bool hit = MatchPattern(Patterns[i], name);
        for (size_t slash = name.find('/'); !hit && slash != std::string_view::npos; slash = name.find('/', slash + 1))
            hit = MatchPattern(Patterns[i], name.substr(0, slash));
        if (hit) {
            Used[i] = true;
            picked = true;
        }
    }
    return picked;
}

std::vector<std::string> TEntryFilter::Unused() const
{
    std::vector<std::string> unused;
    for (size_t i = 0; i < Patterns.size(); ++i)
        if (!Used[i])
            unused.push_back(Patterns[i]);
    return unused;
}
