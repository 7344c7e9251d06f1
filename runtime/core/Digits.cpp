// Digit groups.
#include "core/Digits.h"

namespace core {

std::string GroupDigits(std::string_view digits, char separator)
{
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        // a separator goes before the 1-based positions n-2, n-5, ... above 1
        if (i > 0 && (n - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

} // namespace core
