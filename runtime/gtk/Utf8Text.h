// The one text policy of the GTK backend. The core keeps texts as bytes; GTK takes
// UTF-8 only. A text that is valid UTF-8 goes to GTK as it is. Any other text is read
// as code page 437, one byte to one character (the code page of ZIP names that are
// not marked UTF-8; it gives every byte a visible character), with the ASCII half
// unchanged so tabs and line ends keep working. A text read back from GTK is the
// bytes that were last set when the control still shows what those bytes gave, and
// otherwise the UTF-8 that the user typed (file names on Linux are UTF-8).
// Names and paths (list items, table cells, edit boxes) show the core's folder
// separator '\' as Linux's '/'; the text pane shows file contents as they are.
#pragma once
#include "keel/Utf8.h"

#include <string>
#include <string_view>

namespace ui::gtk {

using keel::IsValidUtf8;
// Bytes as GTK shows them (see above).
std::string ToUtf8(std::string_view bytes);
// ToUtf8 with every '\' shown as '/': a name or a path as Linux writes it.
std::string ToUtf8Path(std::string_view bytes);
// Code page 437, byte by byte, whatever the bytes are.
std::string Cp437ToUtf8(std::string_view bytes);

// What a control was last given, so that reading it back returns the same bytes.
struct TShownText {
    std::string Bytes;
    std::string Shown; // ToUtf8(Bytes)

    // Remembers bytes and returns the UTF-8 to show (as a path when path is true).
    const std::string& Set(std::string_view bytes, bool path = false)
    {
        Bytes = bytes;
        Shown = path ? ToUtf8Path(bytes) : ToUtf8(bytes);
        return Shown;
    }
    // The bytes for what the control shows now.
    std::string Read(std::string_view shown) const { return shown == Shown ? Bytes : std::string(shown); }
};

} // namespace ui::gtk
