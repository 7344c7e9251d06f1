// Picking entries by name: shell-style patterns (*, ?, [abc], [!abc], [a-z]) in
// which '*' also crosses '/', as unzip's do. A pattern that matches a folder picks
// everything below it too.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One pattern, taken apart once and matched against many names. Matching keeps
// the set of pattern places that the name read so far can stand at, so a name
// costs its length times the pattern's, however many '*' and '/' both hold.
class TPattern {
public:
    explicit TPattern(std::string_view pattern);
    // True when the whole name matches, or the part before one of its '/' does.
    bool MatchesNameOrFolder(std::string_view name);

private:
    enum class TKind : uint8_t { Letter, AnyLetter, Set, Star };
    struct TToken {
        TKind Kind;
        char Letter = 0;              // Letter
        bool Negated = false;         // Set: [!...] or [^...]
        uint32_t From = 0, Count = 0; // Set: where its members lie in Text
    };
    std::string Text;
    std::vector<TToken> Tokens;
    std::vector<uint8_t> Now, Next; // pattern places reached, Tokens.size() + 1 each

    bool Takes(const TToken& token, char c) const;
    void FollowStars(std::vector<uint8_t>& places) const;
};

class TEntryFilter {
public:
    explicit TEntryFilter(std::vector<std::string> patterns);
    // True when no pattern was given or one of them picks the name; notes which did.
    bool Picks(std::string_view name);
    // The patterns that picked nothing so far.
    std::vector<std::string> Unused() const;

private:
    std::vector<std::string> Patterns;
    std::vector<TPattern> Matchers;
    std::vector<bool> Used;
};
