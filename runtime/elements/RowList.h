// Row numbers as text, one per line: how lists and tables that show the same rows
// tell each other which rows are picked.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string RowListText(const std::vector<int32_t>& rows);
// The numbers of the lines, in order; a line that is no number in range is skipped.
std::vector<int32_t> ParseRowList(std::string_view text);
