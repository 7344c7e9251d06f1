// UTF-8 and UTF-16 through the system's own converters; see WideText.h.
#include "keel/WideText.h"

#include <windows.h>

namespace keel {

namespace {

// The converters are asked twice: first with no buffer, for the length, then to fill a string of
// that size. WideName and WidePath have bad bytes refused through the flag, while WideText passes
// none and ignores ok.
std::wstring Convert(std::string_view utf8, DWORD flags, bool& ok)
{
    ok = true;
    // The converter fails on a length of zero, so an empty text returns here, with ok still true.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, nullptr, 0);
    if (n <= 0) {
        ok = false;
        return {};
    }
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, flags, utf8.data(), size, wide.data(), n);
    return wide;
}

} // namespace

bool WideName(std::string_view utf8, std::wstring& wide)
{
    bool ok = true;
    wide = Convert(utf8, MB_ERR_INVALID_CHARS, ok);
    // With an explicit length a NUL converts like any other character, so it has to be looked for
    // here.
    if (!ok || wide.find(L'\0') != std::wstring::npos) {
        wide.clear();
        return false;
    }
    return true;
}

std::wstring WidePath(std::string_view utf8)
{
    std::wstring wide;
    WideName(utf8, wide);
    return wide;
}

std::wstring WideText(std::string_view utf8)
{
    bool ok = true;
    return Convert(utf8, 0, ok);
}

std::string Utf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

} // namespace keel
