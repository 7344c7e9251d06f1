// Joining and splitting of string lists.
#include "keel/StringList.h"
#include "keel/TextLines.h"

#include <algorithm>

namespace keel {

int32_t TStringList::IndexOf(std::string_view text) const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i] == text)
            return static_cast<int32_t>(i);
    return -1;
}

std::string TStringList::Text() const
{
    size_t length = 0;
    for (const std::string& item : Items)
        length += item.size() + 2;
    std::string text;
    text.reserve(length);
    for (const std::string& item : Items) {
        text += item;
        text += "\r\n";
    }
    return text;
}

void TStringList::SetText(std::string_view text)
{
    Items.clear();
    // One allocation for the list: lines end in LF, CR LF or CR alike.
    Items.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) +
                  static_cast<size_t>(std::count(text.begin(), text.end(), '\r')) + 1);
    SplitLines(text, [&](std::string_view line) { Items.emplace_back(line); });
}

} // namespace keel
