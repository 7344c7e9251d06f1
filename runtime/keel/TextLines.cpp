// A text kept whole with where its lines lie.
#include "keel/TextLines.h"

namespace keel {

void TTextLines::Assign(std::string text)
{
    Text = std::move(text);
    Lines.clear();
    const std::string_view whole(Text);
    SplitLines(whole, [&](std::string_view line) {
        Lines.push_back({static_cast<size_t>(line.data() - whole.data()), line.size()});
    });
}

void TTextLines::Append(std::string_view line)
{
    Lines.push_back({Text.size(), line.size()});
    Text += line;
    Text += "\r\n";
}

void TTextLines::Clear()
{
    Text.clear();
    Lines.clear();
}

} // namespace keel
