// The core's texts are UTF-8; Windows' wide calls take UTF-16. These convert at the
// edge of every Windows call (Windows builds only). A file name that is no UTF-8 is
// refused rather than written under another name; a text shown on screen keeps
// what it can, with each byte that is no UTF-8 shown as U+FFFD.
#pragma once
#include <string>
#include <string_view>

namespace keel {

// False when utf8 is no UTF-8 or holds a NUL (a name that cannot be spelt as asked).
bool WideName(std::string_view utf8, std::wstring& wide);
// WideName's result for a call; an empty text (which every file call refuses) when
// WideName fails.
std::wstring WidePath(std::string_view utf8);
// For display: bytes that are no UTF-8 become U+FFFD, one per byte.
std::wstring WideText(std::string_view utf8);
// UTF-16 from Windows as UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf8(std::wstring_view wide);

} // namespace keel
