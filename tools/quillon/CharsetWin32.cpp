// Code pages through Windows' own conversion functions.
#include "Charset.h"

#include <windows.h>

#include <cctype>

namespace {

// Decodes bytes of a Windows code page to UTF-8 in two steps, through UTF-16, measuring each
// result before converting. OpenCharset turns the name into a number and creates the object only
// for a code page the system accepts. Decode appends to the caller's string and leaves it
// unchanged when it returns false.
class TCodePage final : public TNameCharset {
public:
    explicit TCodePage(UINT codePage) : CodePage(codePage) {}

    bool Decode(std::string_view bytes, std::string& utf8) const override
    {
        // The conversion returns 0 for empty input, which would look like a failure below.
        if (bytes.empty())
            return true;
        const int size = static_cast<int>(bytes.size());
        // The flag makes invalid bytes an error instead of replacing them.
        const int wide = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
        if (wide <= 0)
            return false;
        std::wstring text(static_cast<size_t>(wide), L'\0');
        MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), wide);
        const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
        if (length <= 0)
            return false;
        const size_t at = utf8.size();
        utf8.resize(at + static_cast<size_t>(length));
        WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data() + at, length, nullptr, nullptr);
        return true;
    }

private:
    UINT CodePage;
};

} // namespace

std::unique_ptr<TNameCharset> OpenCharset(const std::string& name, std::string& reason)
{
    // "CP866", "cp866" or "866"
    std::string digits = name;
    // "cp932" becomes "932", while a bare "CP" keeps its letters and is refused below.
    if (digits.size() > 2 && std::toupper(static_cast<unsigned char>(digits[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(digits[1])) == 'P')
        digits.erase(0, 2);
    const bool number =
        !digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos;
    // At most five digits reach stoul, so the value cannot overflow.
    const UINT codePage = number ? static_cast<UINT>(std::stoul(digits)) : 0;
    if (!number || codePage == CP_UTF8 || !IsValidCodePage(codePage)) {
        reason = "unknown character set '" + name + "' (give a code page: CP866, CP932, ...)";
        return nullptr;
    }
    return std::make_unique<TCodePage>(codePage);
}
