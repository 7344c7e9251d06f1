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
