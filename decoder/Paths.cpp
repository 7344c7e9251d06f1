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
