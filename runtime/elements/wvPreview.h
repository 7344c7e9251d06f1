// Preview: shows what an entry's bytes are. It takes the memory stream that the
// UnZip element sends on onStream and passes it on as an image (PNG, JPEG, GIF,
// BMP) or turns it into a text: UTF-8, UTF-16 with a byte order mark, a code page,
// or a hex view of anything else.
#pragma once
#include "core/Points.h"

#include <cstdint>

class TWVPreview : public core::TElement {
public:
    // Settings
    // The code page of a text that is not UTF-8: 437 (the ZIP default) or 1252.
    int32_t CodePage = 437;

    // Points
    // The stream, from its start, when it holds an image; alive while the event lasts.
    core::TEvent onImage;
    // The text to show; an empty text when the stream is empty (a pane clears).
    core::TEvent onText;
    // The hex view of data that is no text, whose columns line up in a fixed-pitch
    // font; on onText when this is not linked.
    core::TEvent onHexText;
    // Takes a stream and sends it on onImage or its text on onText; an empty
    // stream sends an empty text. Nothing happens when the value holds no stream.
    void doPreview(core::TData& value, uint16_t index);
    // The whole size in bytes of the entry whose start the next stream holds: when
    // that stream is shorter, its text ends with a line that says only the start is
    // shown. Taken by the next doPreview alone.
    void doTotalSize(core::TData& value, uint16_t index);

private:
    int64_t TotalSize = -1; // doTotalSize's, for the next stream; -1: none
};
