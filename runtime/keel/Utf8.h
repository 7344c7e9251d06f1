// Whether bytes are UTF-8: the check that every part of the runtime makes on texts
// that come from outside (names, settings, what a toolkit is given).
#pragma once
#include <string_view>

namespace keel {

// True when the bytes are well-formed UTF-8: no overlong forms, no UTF-16
// surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

} // namespace keel
