// FormatStr: builds a text from Mask by putting the texts pulled through Str1,
// Str2, ... in place of %1, %2, ... and sends it on onFString.
//   "%%" gives "%"; "%1" followed by a digit (as in "%10") is not argument 1.
#pragma once
#include "core/Points.h"

#include <string>
#include <string_view>

class TWVFormatStr : public core::TElement {
public:
    static constexpr int MaxArgs = 10;

    // Settings
    std::string Mask;
    int Count = 2; // argument data points used, 1..MaxArgs

    // Points
    core::TEvent onFString;
    core::TDataPoint Str1, Str2, Str3, Str4, Str5, Str6, Str7, Str8, Str9, Str10;
    // Builds the text (see FormatMask) and sends it.
    void doString(core::TData& value, uint16_t index);

private:
    core::TDataPoint* const Args[MaxArgs] = {&Str1, &Str2, &Str3, &Str4, &Str5, &Str6, &Str7, &Str8, &Str9, &Str10};
};

// The text of mask with args[k-1] in place of each %k. In order: every "%%" becomes
// a marker (code 0); for k = 1, 2, ... every "%k" not followed by a digit becomes
// code 1 and the argument's text (later arguments are looked for in earlier ones'
// texts too); then the code 1 characters go and the markers become "%".
std::string FormatMask(std::string_view mask, const std::string* args, int count);
