// Path helpers shared by the decoder and the UnZip element; '\' separates folders.
#include "KeelUnzip.h"
#include "TextDecoding.h"

#include <algorithm>
#include <cstring>

void ReplaceByte(std::string& text, char from, char to) noexcept
{
    // memchr skips the long stretches between separators faster than a byte loop
    char* const end = text.data() + text.size();
    for (char* at = text.data();
         (at = static_cast<char*>(std::memchr(at, from, static_cast<size_t>(end - at)))) != nullptr;)
        *at++ = to;
}

void SlashesToBackslashes(std::string& text) noexcept
{
    ReplaceByte(text, '/', '\\');
}

std::string PathFileName(std::string_view text)
{
    const size_t sep = text.find_last_of(":\\");
    const std::string_view name = sep == std::string_view::npos ? text : text.substr(sep + 1);
    return std::string(name.substr(0, 255)); // a file name part holds at most 255 characters
}

std::string PathFolder(std::string_view text)
{
    const size_t sep = text.rfind('\\');
    return sep == std::string_view::npos ? std::string() : std::string(text.substr(0, sep));
}

TSplitFolder SplitFolder(std::string_view text)
{
    const size_t sep = text.rfind('\\');
    if (sep == std::string_view::npos)
        return {std::string(text), false};
    return {std::string(text.substr(0, sep)), true};
}

namespace {

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// A C1 control (U+0080 to U+009F) in UTF-8: C2 followed by 80 to 9F. A terminal
// takes U+009B as CSI, the start of an escape sequence.
bool IsC1Control(std::string_view text, size_t at)
{
    return at + 1 < text.size() && static_cast<unsigned char>(text[at]) == 0xC2 &&
           (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0x80;
}

// Whether a '^' shown before this byte would read as the start of an escape: a
// control (its escape starts with '^'), '^' itself, a letter of caret notation
// (@, A to Z, [ \ ] ^ _ and ?) or the '~' of a C1 escape.
bool StartsEscapeAfterCaret(unsigned char next)
{
    return IsControl(next) || (next >= 0x40 && next <= 0x5F) || next == '?' || next == '~';
}

// A byte that no notation escapes, nor starts an escape with: not a control, no
// '^', not the first byte of a C1 control.
bool IsPlain(unsigned char c)
{
    return !IsControl(c) && c != '^' && c != 0xC2;
}

} // namespace

std::string EscapeName(std::string_view name, TNameNotation notation)
{
    std::string shown;
    AppendEscapedName(shown, name, notation);
    return shown;
}

void AppendEscapedName(std::string& shown, std::string_view name, TNameNotation notation)
{
    static const char Hex[] = "0123456789abcdef";
    const bool caret = notation == TNameNotation::Caret;
    // A terminal decodes C2 9B as CSI whatever surrounds it; a window shows a name
    // that is not UTF-8 in code page 437, where C2 and 9B are two letters.
    const bool c1 = !caret || IsUtf8(name);
    shown.reserve(shown.size() + name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // bytes that are shown as they are go in runs: most names are all such bytes
        const size_t plain = i;
        while (i < name.size() && IsPlain(static_cast<unsigned char>(name[i])))
            ++i;
        shown.append(name.data() + plain, i - plain);
        if (i == name.size())
            break;
        const auto c = static_cast<unsigned char>(name[i]);
        if (IsControl(c)) {
            if (caret) {
                shown += '^';
                shown += static_cast<char>(c ^ 0x40); // caret notation: LF is ^J, ESC ^[, DEL ^?
            } else if (c == '\t' || c == '\n' || c == '\r') {
                shown += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
            } else {
                shown += "\\x";
                shown += Hex[c >> 4];
                shown += Hex[c & 15];
            }
        } else if (c1 && IsC1Control(name, i)) {
            const auto second = static_cast<unsigned char>(name[++i]);
            if (caret) { // the letter of the control's 7-bit form after "^~": CSI (ESC [) is ^~[
                shown += "^~";
                shown += static_cast<char>((second & 0x1F) | 0x40);
            } else { // its two bytes
                shown += "\\xc2\\x";
                shown += Hex[second >> 4];
                shown += Hex[second & 15];
            }
        } else if (c == '^' && caret && i + 1 < name.size() &&
                   StartsEscapeAfterCaret(static_cast<unsigned char>(name[i + 1]))) {
            shown += "^^"; // doubled only where it would start an escape
        } else {
            shown += name[i];
        }
    }
}

std::string UnescapeName(std::string_view shown)
{
    std::string name;
    name.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto next = i + 1 < shown.size() ? static_cast<unsigned char>(shown[i + 1]) : 0;
        const auto after = i + 2 < shown.size() ? static_cast<unsigned char>(shown[i + 2]) : 0;
        if (shown[i] == '^' && next == '^') {
            name += '^';
            ++i;
        } else if (shown[i] == '^' && next != 0 && IsControl(static_cast<unsigned char>(next ^ 0x40))) {
            name += static_cast<char>(next ^ 0x40);
            ++i;
        } else if (shown[i] == '^' && next == '~' && (after & 0xE0) == 0x40) {
            name += '\xC2';
            name += static_cast<char>(0x80 | (after & 0x1F));
            i += 2;
        } else {
            name += shown[i]; // a '^' that starts no escape stands for itself
        }
    }
    return name;
}
