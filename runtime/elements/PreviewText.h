// What the start of a file is, for a preview: an image by its signature, text in
// UTF-8, UTF-16 or a single-byte code page, or else bytes shown as hex.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace preview {

enum class TKind : uint8_t { Image, Utf8, Utf16Le, Utf16Be, CodePage, Hex };

// What `bytes` are. `cutShort`: they are the start of something longer, so a
// character cut at their end is no fault of the text.
TKind Classify(std::string_view bytes, bool cutShort);

// The bytes of a text in UTF-8 without a UTF-8 byte order mark, a character cut
// at the end of bytes cut short dropped.
std::string Utf8Text(std::string_view bytes, bool cutShort);
// UTF-16 after its byte order mark as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16Text(std::string_view bytes, bool bigEndian);
// Code page 437 (the ZIP default) or 1252 as UTF-8; any other number is read as 437.
std::string CodePageText(std::string_view bytes, int codePage);

// The most bytes that HexView shows.
constexpr size_t HexViewLimit = 64 * 1024;
// "00000000  50 4b 03 04 14 00 00 00  08 00 ...  |PK..............|" lines, CR LF
// after each, for at most the first HexViewLimit bytes; a last line says when
// there are more.
std::string HexView(std::string_view bytes);

// "512 bytes", "1 MB", "4.2 GB": one decimal at most, for a note.
std::string ShortSize(int64_t size);

} // namespace preview
