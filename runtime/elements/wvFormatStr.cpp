// FormatStr: placeholder replacement in a mask.
#include "elements/wvFormatStr.h"

#include <algorithm>

namespace {

constexpr char PercentMarker = '\0'; // stands for a "%%" until the end
constexpr char ArgumentMark = '\1';  // put before each argument, removed at the end

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Replaces every occurrence of what (searching on after each inserted text);
// an occurrence followed by a digit is skipped when notBeforeDigit is set.
void ReplaceAll(std::string& text, std::string_view what, std::string_view with, bool notBeforeDigit)
{
    size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        const size_t after = pos + what.size();
        if (notBeforeDigit && after < text.size() && IsDigit(text[after])) {
            pos += 1;
            continue;
        }
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
}

} // namespace

std::string FormatMask(std::string_view mask, const std::string* args, int count)
{
    std::string text(mask);
    ReplaceAll(text, "%%", std::string_view(&PercentMarker, 1), false);
    for (int k = 1; k <= count; ++k) {
        const std::string placeholder = "%" + std::to_string(k);
        const std::string argument = ArgumentMark + args[k - 1];
        ReplaceAll(text, placeholder, argument, true);
    }
    std::erase(text, ArgumentMark);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == PercentMarker)
            out += '%';
        else
            out += c;
    }
    return out;
}

void TWVFormatStr::doString(core::TData&, uint16_t)
{
    const int count = std::clamp(Count, 0, MaxArgs);
    std::string args[MaxArgs];
    for (int k = 0; k < count; ++k) {
        core::TData pulled = Args[k]->Pull(); // an unlinked argument gives the empty text
        if (pulled.HasValue())
            args[k] = pulled.ToText();
    }
    onFString.SendText(FormatMask(Mask, args, count));
}
