// The lines of a text. SplitLines is the one rule for where a line ends: at CR LF,
// at a lone CR or at a lone LF; a last line without an ending counts, an empty
// text has no lines, and "a\r\n" is the one line "a". TTextLines keeps a text whole
// with where each line lies: a list of 65,000 lines that is read, never changed,
// without a string per line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keel {

// Calls line(view) for each line of text, in order.
template <class F> void SplitLines(std::string_view text, F&& line)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            line(text.substr(pos));
            return;
        }
        line(text.substr(pos, end - pos));
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos; // CR LF is one line end
    }
}

class TTextLines {
public:
    // Takes text over and finds its lines.
    void Assign(std::string text);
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
