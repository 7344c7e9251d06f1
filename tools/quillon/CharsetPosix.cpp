// Code pages through iconv.
#include "Charset.h"

#include <iconv.h>

#include <cerrno>

#include <mutex>

namespace {

// Decodes bytes of a named character set to UTF-8 through one iconv converter, which the object
// owns and closes. OpenCharset opens the converter and wraps it; Decode appends to the caller's
// string and may leave part of the text there when it returns false. The mutex lets threads share
// one object.
class TIconvCharset final : public TNameCharset {
public:
    explicit TIconvCharset(iconv_t converter) : Converter(converter) {}
    ~TIconvCharset() override { iconv_close(Converter); }

    bool Decode(std::string_view bytes, std::string& utf8) const override
    {
        const std::lock_guard lock(Mutex); // a converter keeps state between calls
        // Resets the shift state, which a call that failed midway may have left behind.
        iconv(Converter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char buffer[256];
        while (inLeft > 0) {
            char* out = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(Converter, &in, &inLeft, &out, &outLeft);
            utf8.append(buffer, static_cast<size_t>(out - buffer));
            // E2BIG only means that the buffer is full: 200 Cyrillic letters in CP866 make 400
            // bytes, written as 256 and then 144.
            if (rc == static_cast<size_t>(-1) && errno != E2BIG)
                return false; // a byte the code page does not have, or a character cut short
        }
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        // Without input, iconv writes out whatever it still holds back.
        if (iconv(Converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
            return false;
        utf8.append(buffer, static_cast<size_t>(out - buffer));
        return true;
    }

private:
    iconv_t Converter;
    mutable std::mutex Mutex;
};

} // namespace

std::unique_ptr<TNameCharset> OpenCharset(const std::string& name, std::string& reason)
{
    // a bare number is a code page's: 866 is CP866
    const bool number = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    const iconv_t converter = iconv_open("UTF-8", (number ? "CP" + name : name).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        reason = "unknown character set '" + name + "'";
        return nullptr;
    }
    return std::make_unique<TIconvCharset>(converter);
}
