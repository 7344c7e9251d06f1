// The code page of names and comments that an archive does not give in UTF-8.
// The decoder reads them in code page 437, the code page of DOS and of the
// format's first writers, unless the caller names another one here: archives made
// on Russian, Japanese or Chinese Windows hold their names in that system's code
// page (866, 932, 936, ...), and only the user knows which.
#pragma once
#include <string>
#include <string_view>

class TNameCharset {
public:
    virtual ~TNameCharset() = default;
    // Appends `bytes` as UTF-8 to `utf8`. False when they are no text of this code
    // page (`utf8` may then hold part of them): the decoder reads them in code page 437.
    // Safe on several threads at once.
    virtual bool Decode(std::string_view bytes, std::string& utf8) const = 0;
};
