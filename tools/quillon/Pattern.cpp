// Shell-style matching of entry names.
#include "Pattern.h"

#include <algorithm>

TPattern::TPattern(std::string_view pattern) : Text(pattern)
{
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
        Matchers.emplace_back(p);
    }
    Used.assign(Patterns.size(), false);
}

bool TEntryFilter::Picks(std::string_view name)
{
    if (Patterns.empty())
        return true;
    bool picked = false;
    for (size_t i = 0; i < Patterns.size(); ++i)
        if (Matchers[i].MatchesNameOrFolder(name)) {
            Used[i] = true;
            picked = true;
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
