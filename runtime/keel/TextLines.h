// The lines of a text. SplitLines is the one rule for where a line ends: at CR LF,
// at a lone CR or at a lone LF; a last line without an ending counts, an empty
// text has no lines, and "a\r\n" is the one line "a". TTextLines keeps a text whole
// with where each line lies: a list of 65,000 lines that is read, never changed,
// without a string per line.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace keel {

// Calls line(view) for each line of text, in order.
template <class F> void SplitLines(std::string_view text, F&& line)
{
    const char* const begin = text.data();
    const size_t size = text.size();
    // Where the next LF is, found once for all lines before it (memchr is fast; a
    // text of lone CRs must not search to its end again for each line).
    size_t nextLf = 0;
    bool lfAhead = true;
    bool lfKnown = false;
    size_t pos = 0;
    while (pos < size) {
        if (lfAhead && (!lfKnown || nextLf < pos)) {
            lfKnown = true;
            const void* lf = std::memchr(begin + pos, '\n', size - pos);
            lfAhead = lf != nullptr;
            nextLf = lfAhead ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : size;
        }
        const size_t stop = lfAhead ? nextLf : size;
        const void* cr = std::memchr(begin + pos, '\r', stop - pos);
        if (cr != nullptr) {
            const size_t end = static_cast<size_t>(static_cast<const char*>(cr) - begin);
            line(text.substr(pos, end - pos));
            pos = end + 1;
            if (pos < size && begin[pos] == '\n')
                ++pos; // CR LF is one line end
        } else if (lfAhead) {
            line(text.substr(pos, nextLf - pos));
            pos = nextLf + 1;
        } else {
            line(text.substr(pos));
            return;
        }
    }
}

class TTextLines {
public:
    // Takes text over and finds its lines.
    void Assign(std::string text);
    // Adds line (which holds no line end) at the end.
    void Append(std::string_view line);
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(Lines.size()); }
    // Line index (from 0), valid until the next Assign or Clear.
    std::string_view operator[](int32_t index) const
    {
        const TLine& line = Lines[static_cast<size_t>(index)];
        return std::string_view(Text).substr(line.Start, line.Length);
    }

private:
    struct TLine {
        size_t Start;
        size_t Length;
    };
    std::string Text;
    std::vector<TLine> Lines;
};

} // namespace keel
