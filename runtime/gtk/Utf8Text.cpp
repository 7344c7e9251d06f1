// UTF-8 checking and the code page 437 fallback.
#include "gtk/Utf8Text.h"

#include <iconv.h>

#include <algorithm>

#include <cstdint>

namespace ui::gtk {

namespace {

// A text of code page 437 as UTF-8, through the C library's converter: every
// byte has a character there, so nothing is lost and nothing fails.
class TCp437 {
public:
    TCp437() : Converter(iconv_open("UTF-8", "CP437")) {}
    ~TCp437()
    {
        if (Converter != Closed)
            iconv_close(Converter);
    }
    TCp437(const TCp437&) = delete;
    TCp437& operator=(const TCp437&) = delete;

    std::string Convert(std::string_view bytes)
    {
        std::string out(bytes.size() * 3, '\0'); // a character of code page 437 takes at most 3 bytes
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* to = out.data();
        size_t outLeft = out.size();
        if (Converter == Closed || iconv(Converter, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1))
            return std::string(bytes.size(), '?'); // no converter: C libraries without the code page
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    static inline const iconv_t Closed = reinterpret_cast<iconv_t>(-1);
    iconv_t Converter;
};

} // namespace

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
        if (n - i < static_cast<size_t>(length))
            return false;
        for (int k = 1; k < length; ++k) {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string Cp437ToUtf8(std::string_view bytes)
{
    thread_local TCp437 cp437; // a converter keeps state between calls: one per thread
    return cp437.Convert(bytes);
}

std::string ToUtf8(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp437ToUtf8(bytes);
}

std::string ToUtf8Path(std::string_view bytes)
{
    std::string shown = ToUtf8(bytes);
    std::replace(shown.begin(), shown.end(), '\\', '/'); // never part of a longer UTF-8 sequence
    return shown;
}

} // namespace ui::gtk
