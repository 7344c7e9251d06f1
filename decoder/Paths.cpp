// Path helpers shared by the decoder and the UnZip element; '\' separates folders.
#include "KeelUnzip.h"

#include <algorithm>

void SlashesToBackslashes(std::string& text) noexcept
{
    std::replace(text.begin(), text.end(), '/', '\\');
}

std::string PathFileName(std::string_view text)
{
    const size_t sep = text.find_last_of(":\\");
    const std::string_view name = sep == std::string_view::npos ? text : text.substr(sep + 1);
    return std::string(name.substr(0, 255)); // a file name part holds at most 255 characters
}

std::string PathFolder(std::string_view text)
{
    const size_t sep = text.rfind('\\');
    return sep == std::string_view::npos ? std::string() : std::string(text.substr(0, sep));
}

TSplitFolder SplitFolder(std::string_view text)
{
    const size_t sep = text.rfind('\\');
    if (sep == std::string_view::npos)
        return {std::string(text), false};
    return {std::string(text.substr(0, sep)), true};
}

namespace {

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::string EscapeName(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '^') {
            shown += "^^";
        } else if (IsControl(c)) {
            shown += '^';
            shown += static_cast<char>(c ^ 0x40); // caret notation: LF is ^J, ESC ^[, DEL ^?
        } else {
            shown += ch;
        }
    }
    return shown;
}

std::string UnescapeName(std::string_view shown)
{
    std::string name;
    name.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto next = i + 1 < shown.size() ? static_cast<unsigned char>(shown[i + 1]) : 0;
        if (shown[i] == '^' && next == '^') {
            name += '^';
            ++i;
        } else if (shown[i] == '^' && next != 0 && IsControl(static_cast<unsigned char>(next ^ 0x40))) {
            name += static_cast<char>(next ^ 0x40);
            ++i;
        } else {
            name += shown[i]; // a '^' that starts no escape stands for itself
        }
    }
    return name;
}
