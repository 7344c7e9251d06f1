// Shell-style matching of names.
#include "core/NamePattern.h"

#include <algorithm>

namespace core {

namespace {

char Folded(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

TPattern::TPattern(std::string_view pattern, bool ignoreCase) : Text(pattern), IgnoreCase(ignoreCase)
{
    if (IgnoreCase)
        std::transform(Text.begin(), Text.end(), Text.begin(), Folded);
    const std::string_view text = Text;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '*') {
            if (Tokens.empty() || Tokens.back().Kind != TKind::Star) // "**" is "*"
                Tokens.push_back({TKind::Star});
        } else if (c == '?') {
            Tokens.push_back({TKind::AnyLetter});
        } else if (c == '[') {
            // The set runs to the next ']' after its first member, which may be ']'
            // itself; a '[' without its ']' is an ordinary letter.
            size_t first = i + 1;
            const bool negated = first < text.size() && (text[first] == '!' || text[first] == '^');
            first += negated ? 1 : 0;
            const size_t close = first < text.size() ? text.find(']', first + 1) : std::string_view::npos;
            if (close == std::string_view::npos) {
                Tokens.push_back({TKind::Letter, '['});
            } else {
                Tokens.push_back(
                    {TKind::Set, 0, negated, static_cast<uint32_t>(first), static_cast<uint32_t>(close - first)});
                i = close;
            }
        } else {
            Tokens.push_back({TKind::Letter, c});
        }
    }
    Now.resize(Tokens.size() + 1);
    Next.resize(Tokens.size() + 1);
}

bool TPattern::Takes(const TToken& token, char c) const
{
    if (IgnoreCase)
        c = Folded(c);
    switch (token.Kind) {
    case TKind::Letter:
        return token.Letter == c;
    case TKind::AnyLetter:
    case TKind::Star:
        return true;
    case TKind::Set:
        break;
    }
    const std::string_view m = std::string_view(Text).substr(token.From, token.Count);
    const auto u = static_cast<unsigned char>(c);
    bool found = false;
    for (size_t i = 0; i < m.size() && !found; ++i) {
        if (i + 2 < m.size() && m[i + 1] == '-') { // a range "a-z"; a '-' at either end is a member
            found = static_cast<unsigned char>(m[i]) <= u && u <= static_cast<unsigned char>(m[i + 2]);
            i += 2;
        } else {
            found = m[i] == c;
        }
    }
    return found != token.Negated;
}

// A '*' may match nothing: the place after it is reached with it.
void TPattern::FollowStars(std::vector<uint8_t>& places) const
{
    for (size_t i = 0; i < Tokens.size(); ++i)
        if (places[i] && Tokens[i].Kind == TKind::Star)
            places[i + 1] = 1;
}

bool TPattern::MatchesNameOrFolder(std::string_view name)
{
    const size_t end = Tokens.size();
    std::fill(Now.begin(), Now.end(), 0);
    Now[0] = 1;
    FollowStars(Now);
    for (const char c : name) {
        if (c == '/' && Now[end])
            return true; // the folder read so far matches
        std::fill(Next.begin(), Next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < end; ++i) {
            if (!Now[i] || !Takes(Tokens[i], c))
                continue;
            // a '*' takes the letter and stays; any other token moves on
            Next[Tokens[i].Kind == TKind::Star ? i : i + 1] = 1;
            any = true;
        }
        if (!any)
            return false;
        FollowStars(Next);
        std::swap(Now, Next);
    }
    return Now[end] != 0;
}

bool HasPatternLetters(std::string_view text) noexcept
{
    return text.find_first_of("*?[") != std::string_view::npos;
}

} // namespace core
