// Row numbers as text.
#include "elements/RowList.h"

#include "keel/StringList.h"

#include <charconv>

// Turns row numbers into CR LF lines and reads such lines back: {3, 7} becomes "3\r\n7\r\n".
std::string RowListText(const std::vector<int32_t>& rows)
{
    std::string text;
    for (const int32_t row : rows) {
        text += std::to_string(row);
        text += "\r\n";
    }
    return text;
}

std::vector<int32_t> ParseRowList(std::string_view text)
{
    keel::TStringList lines;
    lines.SetText(text);
    std::vector<int32_t> rows;
    for (const std::string& line : lines.Vector()) {
        int32_t row = -1;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), row);
        // The whole line must be the number: "12a" stops short of its end, "-1" is negative, and
        // an empty or overflowing one gives an error.
        if (ec == std::errc() && end == line.data() + line.size() && row >= 0)
            rows.push_back(row);
    }
    return rows;
}
