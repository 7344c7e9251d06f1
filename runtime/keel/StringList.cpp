// Joining and splitting of string lists.
#include "keel/StringList.h"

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
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            Items.emplace_back(text.substr(pos));
            return;
        }
        Items.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos; // CR LF is one line end
    }
}

} // namespace keel
