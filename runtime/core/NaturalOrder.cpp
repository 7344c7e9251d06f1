// Natural order of names.
#include "core/NaturalOrder.h"

namespace core {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares the digit runs at a[i..] and b[j..] by value; moves i and j past them.
// A run of any length compares right: by its digits after the leading zeros, never
// as a number that could overflow.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j, int& zeros)
{
    const size_t startA = i, startB = j;
    while (i < a.size() && a[i] == '0')
        ++i;
    while (j < b.size() && b[j] == '0')
        ++j;
    const size_t digitsA = i, digitsB = j;
    while (i < a.size() && IsDigit(a[i]))
        ++i;
    while (j < b.size() && IsDigit(b[j]))
        ++j;
    const size_t lengthA = i - digitsA, lengthB = j - digitsB;
    if (lengthA != lengthB)
        return lengthA < lengthB ? -1 : 1;
    if (const int c = a.substr(digitsA, lengthA).compare(b.substr(digitsB, lengthB)); c != 0)
        return c;
    // the same value: the run with fewer leading zeros goes first, if nothing else decides
    if (zeros == 0 && digitsA - startA != digitsB - startB)
        zeros = digitsA - startA < digitsB - startB ? -1 : 1;
    return 0;
}

} // namespace

int CompareNatural(std::string_view a, std::string_view b) noexcept
{
    size_t i = 0, j = 0;
    int zeros = 0; // the first difference in leading zeros
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            if (const int c = CompareNumbers(a, i, b, j, zeros); c != 0)
                return c;
            continue;
        }
        const auto x = static_cast<unsigned char>(Folded(a[i])), y = static_cast<unsigned char>(Folded(b[j]));
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1; // the shorter text, a prefix of the other, first
    if (zeros != 0)
        return zeros;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

} // namespace core
