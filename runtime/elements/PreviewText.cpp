// The decisions of a preview: signatures, text checks, code pages, the hex view.
#include "elements/PreviewText.h"

#include "keel/Utf8.h"

#include <algorithm>
#include <array>

namespace preview {

namespace {

// The upper halves of the code pages (0x80 to 0xFF) as Unicode; the lower halves
// are ASCII. U+FFFD stands for the bytes that code page 1252 leaves undefined.
constexpr std::array<uint16_t, 128> Cp437 = {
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
constexpr std::array<uint16_t, 128> Cp1252 = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Appends one code point in one to four bytes: U+20AC becomes E2 82 AC. Surrogates are not checked
// here; Utf16Text replaces unpaired ones before it calls this.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// substr clamps to the input's length, so input shorter than the head compares unequal. A head
// given as a literal ends at its first NUL, so a signature that contains one needs an explicit
// length.
bool StartsWith(std::string_view bytes, std::string_view head)
{
    return bytes.substr(0, head.size()) == head;
}

bool IsImage(std::string_view b)
{
    if (StartsWith(b, "\x89PNG\r\n\x1a\n") || StartsWith(b, "\xff\xd8\xff") || StartsWith(b, "GIF87a") ||
        StartsWith(b, "GIF89a"))
        return true;
    // "BM" alone starts many texts: the size of the header that follows must be one of a bitmap's
    if (!StartsWith(b, "BM") || b.size() < 18)
        return false;
    // Little-endian: 28 00 00 00 reads as 40. The casts to uint8_t keep bytes from 0x80 up from
    // being sign-extended where char is signed, and the wider cast keeps the last shift out of an
    // int's sign bit.
    const uint32_t header = static_cast<uint8_t>(b[14]) | static_cast<uint8_t>(b[15]) << 8 |
                            static_cast<uint8_t>(b[16]) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(b[17])) << 24;
    return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
           header == 124;
}

// Text has no NUL byte and few control bytes beside tab, line feed, form feed,
// carriage return and escape (colours in a log): at most one in a hundred.
bool LooksLikeText(std::string_view b)
{
    size_t controls = 0;
    for (const char ch : b) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            return false;
        // Bytes from 0x80 up are not counted, so text in a code page still passes as text.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 0x1B) || c == 0x7F)
            ++controls;
    }
    // Multiplied out to avoid rounding: 250 bytes may hold two control bytes, while fewer than 100
    // may hold none. Empty input passes.
    return controls * 100 <= b.size();
}

// The bytes without a character that begins in their last three and does not end there.
std::string_view WithoutCutCharacter(std::string_view b)
{
    // Looks back for the last lead byte. For a text ending in E2 82, the second step finds E2,
    // which needs three bytes but has two, so both go; with AC after them the character is
    // complete and stays. Three continuation bytes in a row end the search with nothing removed,
    // which also keeps a complete four-byte character.
    for (size_t back = 1; back <= std::min<size_t>(3, b.size()); ++back) {
        const auto c = static_cast<unsigned char>(b[b.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: the lead is further back
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? b.substr(0, b.size() - back) : b;
    }
    return b;
}

std::string_view WithoutBom(std::string_view b)
{
    return StartsWith(b, "\xef\xbb\xbf") ? b.substr(3) : b;
}

} // namespace

// The order of the checks matters: UTF-16 text usually holds NUL bytes, so its byte order marks
// must be tested before LooksLikeText, which would send it to the hex view. Bytes that look like
// text but are not valid UTF-8 are taken as code page text.
TKind Classify(std::string_view bytes, bool cutShort)
{
    if (IsImage(bytes))
        return TKind::Image;
    if (StartsWith(bytes, "\xff\xfe"))
        return TKind::Utf16Le;
    if (StartsWith(bytes, "\xfe\xff"))
        return TKind::Utf16Be;
    const std::string_view text = WithoutBom(bytes);
    if (!LooksLikeText(text))
        return TKind::Hex;
    // Without the trim, a text whose reading stopped in the middle of a character would fail the
    // UTF-8 check and be shown in a code page.
    return keel::IsValidUtf8(cutShort ? WithoutCutCharacter(text) : text) ? TKind::Utf8 : TKind::CodePage;
}

// Makes the same two cuts as Classify, so with the same cutShort the result is exactly the bytes
// that were checked there.
std::string Utf8Text(std::string_view bytes, bool cutShort)
{
    const std::string_view text = WithoutBom(bytes);
    return std::string(cutShort ? WithoutCutCharacter(text) : text);
}

std::string Utf16Text(std::string_view bytes, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](size_t i) {
        const auto a = static_cast<uint8_t>(bytes[i]);
        const auto b = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<uint32_t>(bigEndian ? a << 8 | b : b << 8 | a);
    };
    // Starts at 2 because the byte order mark is taken to be there, as Classify found it; it is
    // not checked again. An odd byte at the end is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t c = unit(i);
        // The length test comes before unit(i + 2), which would otherwise read past the end when a
        // high surrogate is the last unit. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600, and the extra step of i passes over the second half.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no valid UTF-8 form, so it becomes the
            // replacement character.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string CodePageText(std::string_view bytes, int codePage)
{
    // Any number other than 1252 selects code page 437. Byte 0x80 becomes the euro sign in the
    // first and a capital C with cedilla in the second.
    const std::array<uint16_t, 128>& upper = codePage == 1252 ? Cp1252 : Cp437;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        AppendUtf8(out, c < 0x80 ? c : upper[c - 0x80]);
    }
    return out;
}

std::string HexView(std::string_view bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    const std::string_view shown = bytes.substr(0, HexViewLimit);
    std::string out;
    // A row is 80 characters: 8 of offset, 1 space, 49 of hex columns, 3 before the text, 16 of
    // text and 3 to close it. The extra 160 leave room for a partial last row and the note.
    out.reserve(shown.size() / 16 * 80 + 160);
    for (size_t at = 0; at < shown.size(); at += 16) {
        const std::string_view row = shown.substr(at, 16);
        // Eight hex digits of the offset, highest first: 0x1230 prints as 00001230.
        for (int shift = 28; shift >= 0; shift -= 4)
            out += Digits[at >> shift & 0xF];
        out += ' ';
        for (size_t i = 0; i < 16; ++i) {
            out += i == 8 ? "  " : " ";
            if (i < row.size()) {
                out += Digits[static_cast<uint8_t>(row[i]) >> 4];
                out += Digits[static_cast<uint8_t>(row[i]) & 0xF];
            } else {
                out += "  "; // the last row keeps the columns of the others
            }
        }
        out += "  |";
        // Bytes from 0x80 up become dots whether char is signed or not: they are either negative
        // or above 0x7F.
        for (const char c : row)
            out += c >= 0x20 && c < 0x7F ? c : '.';
        out += "|\r\n";
    }
    if (bytes.size() > shown.size())
        out += "Only the first " + ShortSize(static_cast<int64_t>(shown.size())) + " of " +
               ShortSize(static_cast<int64_t>(bytes.size())) + " are shown as hex.\r\n";
    return out;
}

std::string ShortSize(int64_t size)
{
    if (size < 1024)
        return std::to_string(size) + (size == 1 ? " byte" : " bytes");
    static const char* const Units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // tenths of the unit, rounded, in integers: exact for any size
    int unit = 0;
    int64_t whole = size;
    int64_t scale = 1;
    // Stops while whole is still counted one step below the unit to be printed, which is why scale
    // is multiplied once more after the loop. For 5 MB, whole goes from 5242880 to 5120, unit
    // becomes 1 and scale ends at 1048576.
    while (whole >= 1024 * 1024 && unit < 4) {
        whole /= 1024;
        scale *= 1024;
        ++unit;
    }
    scale *= 1024;
    // Whole units are split off before multiplying by ten, because size * 10 could overflow for
    // very large sizes. For 1536 this is 1 * 10 + (5120 + 512) / 1024 = 15, shown as 1.5 KB;
    // adding half the scale does the rounding.
    const int64_t tenths = size / scale * 10 + (size % scale * 10 + scale / 2) / scale;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += "." + std::to_string(tenths % 10);
    return text + " " + Units[unit];
}

} // namespace preview
