// Digit groups of the numbers the programs show: "65 000", "1,234,567".
#pragma once
#include <string>
#include <string_view>

namespace core {

// Inserts the separator before every group of three digits counted from the right.
std::string GroupDigits(std::string_view digits, char separator);

} // namespace core
