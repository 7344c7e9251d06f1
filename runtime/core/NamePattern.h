// Picking names by shell-style patterns (*, ?, [abc], [!abc], [a-z]) in which '*'
// also crosses '/', as unzip's do. A pattern that matches a folder picks everything
// below it too.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// One pattern, taken apart once and matched against many names. Matching keeps
// the set of pattern places that the name read so far can stand at, so a name
// costs its length times the pattern's, however many '*' and '/' both hold.
class TPattern {
public:
    // ignoreCase: ASCII letters match either case (a find box); names given to
    // the command line match exactly, as unzip's do.
    explicit TPattern(std::string_view pattern, bool ignoreCase = false);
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
    bool IgnoreCase = false;
    std::vector<TToken> Tokens;
    std::vector<uint8_t> Now, Next; // pattern places reached, Tokens.size() + 1 each

    bool Takes(const TToken& token, char c) const;
    void FollowStars(std::vector<uint8_t>& places) const;
};

// True when the text holds a pattern letter ('*', '?' or '['): a find box then
// matches the pattern instead of searching for the text.
bool HasPatternLetters(std::string_view text) noexcept;

} // namespace core
