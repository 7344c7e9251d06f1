// Names and comments as UTF-8: the flag, the Unicode extra fields, code pages.
#include "TextDecoding.h"

#include "Crc32.h"
#include "LeCursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Code page 437 from 0x80 to 0xFF.
constexpr char16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
static_assert(std::size(Cp437High) == 128);

// The length of the run of ASCII bytes that `text` starts with, taken eight bytes
// at a time: most names are ASCII throughout.
size_t AsciiPrefix(std::string_view text)
{
    size_t i = 0;
    for (uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

bool IsAscii(std::string_view text)
{
    return AsciiPrefix(text) == text.size();
}

// The UTF-8 text of an Info-ZIP Unicode path (0x7075) or comment (0x6375) field:
// version 1, the CRC-32 of the stored bytes it stands for, then the text. Empty
// when the field is of another version, belongs to other bytes or is no UTF-8.
std::string_view UnicodeFieldText(std::string_view field, std::string_view stored)
{
    if (field.size() < 5 || field[0] != 1)
        return {};
    const uint32_t crc = TLeCursor(reinterpret_cast<const uint8_t*>(field.data()) + 1).U32();
    if (crc != Crc32(reinterpret_cast<const uint8_t*>(stored.data()), static_cast<int32_t>(stored.size())))
        return {};
    const std::string_view text = field.substr(5);
    return IsUtf8(text) ? text : std::string_view();
}

} // namespace

bool IsUtf8(std::string_view text) noexcept
{
    for (size_t i = AsciiPrefix(text); i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) { // most names are ASCII
            ++i;
            continue;
        }
        const size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t code = c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        static constexpr uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void AppendCp437(std::string_view bytes, std::string& out)
{
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80) {
            out += byte;
            continue;
        }
        const char16_t c = Cp437High[b - 0x80]; // U+00A0 and up: two or three bytes
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void DecodeArchiveText(std::string_view stored, bool utf8Flag, std::string_view unicodeField,
                       const TNameCharset* charset, std::string& out)
{
    out.clear();
    if (stored.empty() && unicodeField.empty())
        return; // most comments
    if (utf8Flag && IsUtf8(stored)) {
        out.assign(stored);
        return;
    }
    if (!unicodeField.empty()) {
        if (const std::string_view text = UnicodeFieldText(unicodeField, stored); !text.empty()) {
            out.assign(text);
            return;
        }
    }
    if (charset == nullptr ? IsUtf8(stored) : IsAscii(stored)) {
        out.assign(stored);
        return;
    }
    if (charset != nullptr && charset->Decode(stored, out) && IsUtf8(out))
        return;
    out.clear();
    AppendCp437(stored, out);
}
