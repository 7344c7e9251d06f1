// Names and comments as UTF-8, decoded once in the directory walk. Not part of the
// decoder's public interface.
#pragma once
#include "NameCharset.h"

#include <string>
#include <string_view>

// Whether the text is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view text) noexcept;

// Appends the bytes read in code page 437 as UTF-8: every byte gives one
// character, the ASCII half (controls included) unchanged.
void AppendCp437(std::string_view bytes, std::string& out);

// A name or comment as UTF-8, in `out`, by the first rule that applies:
//  1. the bytes, when the general-purpose flag bit 11 says they are UTF-8 and they are;
//  2. the UTF-8 text of the Unicode path or comment extra field (`unicodeField`,
//     empty when the entry has none), when the CRC-32 that field keeps of the
//     stored bytes matches them: a writer that changed the name but not the field
//     leaves a field that no longer belongs to it;
//  3. with `charset`: the bytes in that code page (ASCII as it is), else
//     without one: the bytes when they are valid UTF-8 (macOS and Linux writers
//     set no flag);
//  4. the bytes in code page 437.
// So `out` is always valid UTF-8.
void DecodeArchiveText(std::string_view stored, bool utf8Flag, std::string_view unicodeField,
                       const TNameCharset* charset, std::string& out);
