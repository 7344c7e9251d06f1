// The UTF-8 check.
#include "keel/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace keel {

// Walks the bytes one sequence at a time: the lead byte gives the length and the smallest code
// allowed, each continuation byte adds six bits, and the finished code is range-checked. Empty
// input is valid.
bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const uint8_t b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        uint32_t least = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2, code = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, code = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, code = b & 0x07, least = 0x10000;
        } else {
            return false; // a continuation byte first, or 0xF8..0xFF
        }
        // A sequence cut off at the end stops here, before the loop could read past the view.
        if (n - i < static_cast<size_t>(length))
            return false;
        for (int k = 1; k < length; ++k) {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // For E2 82 AC the code goes 0x02, 0x82, 0x20AC, which is above 0x800 and accepted.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

} // namespace keel
