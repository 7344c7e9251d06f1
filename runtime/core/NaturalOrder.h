// The order in which people expect names: numbers by their value ("file2" before
// "file10"), letters without regard to case, everything else by its code point.
#pragma once
#include <string_view>

namespace core {

// Negative, zero or positive as `a` comes before, with or after `b`. A run of
// digits counts by its value, then (for equal values) the shorter run first
// ("7" before "007"); ASCII letters compare without case; other bytes as they are,
// which orders UTF-8 by code point. Texts that differ only in case or leading
// zeros still get an order, by their bytes: no two different texts compare equal.
int CompareNatural(std::string_view a, std::string_view b) noexcept;

inline bool NaturalLess(std::string_view a, std::string_view b) noexcept
{
    return CompareNatural(a, b) < 0;
}

} // namespace core
