// Preview: image, text or hex view of a stream.
#include "elements/wvPreview.h"

#include "elements/PreviewText.h"
#include "keel/Stream.h"

#include <algorithm>
#include <string>

namespace {

// More than this is not read: the UnZip element sends 1 MB, and a text pane
// takes many megabytes slowly.
constexpr int64_t ReadLimit = int64_t{16} << 20;

} // namespace

// Turns a stream into one of three outputs: the rewound stream as an image, a readable text or a
// hex view. doTotalSize leaves a size behind that the next doPreview uses up, so it has to arrive
// before the stream it belongs to. doPreview reads the start of the stream, lets preview::Classify
// choose the branch, and adds a closing note when bytes are left out.
void TWVPreview::doTotalSize(core::TData& value, uint16_t)
{
    TotalSize = value.HasValue() ? value.ToInt() : -1;
}

void TWVPreview::doPreview(core::TData& value, uint16_t)
{
    if (value.Kind != core::TDataKind::Stream || value.Stream == nullptr)
        return;
    keel::TStream& stream = *value.Stream;
    const int64_t size = stream.Size();
    int64_t total = TotalSize;
    // Reset before the empty check, so that a size meant for this stream never reaches a later
    // one.
    TotalSize = -1;
    if (size <= 0) {
        onText.SendText("");
        return;
    }
    std::string bytes(static_cast<size_t>(std::min(size, ReadLimit)), '\0');
    stream.Seek(0);
    size_t got = 0;
    // Read may return less than asked, so the loop goes on until the buffer is full or Read gives
    // nothing more.
    while (got < bytes.size()) {
        const int32_t n =
            stream.Read(bytes.data() + got, static_cast<int32_t>(std::min<size_t>(bytes.size() - got, 1 << 20)));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    total = std::max(total, size);
    // A 1 MB stream with an announced total of 5 MB counts as cut short, and so does a 20 MB
    // stream without one, as only 16 MB are read.
    const bool cutShort = total > static_cast<int64_t>(bytes.size());

    std::string text;
    const preview::TKind kind = preview::Classify(bytes, cutShort);
    switch (kind) {
    case preview::TKind::Image:
        // The read loop moved the position, and the receiver expects the stream from its start.
        stream.Seek(0);
        onImage.Send(core::TData::FromStream(&stream));
        return;
    case preview::TKind::Utf8:
        text = preview::Utf8Text(bytes, cutShort);
        break;
    case preview::TKind::Utf16Le:
    case preview::TKind::Utf16Be:
        text = preview::Utf16Text(bytes, kind == preview::TKind::Utf16Be);
        break;
    case preview::TKind::CodePage:
        text = preview::CodePageText(bytes, CodePage);
        break;
    case preview::TKind::Hex:
        text = preview::HexView(bytes);
        break;
    }
    if (cutShort) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back(); // a line end cut in two: the note's own line end follows
        if (!text.empty() && text.back() != '\n')
            text += "\r\n";
        text += "\xe2\x80\x94 only the first " + preview::ShortSize(static_cast<int64_t>(bytes.size())) + " of " +
                preview::ShortSize(total) + " is shown \xe2\x80\x94";
    }
    (kind == preview::TKind::Hex && onHexText.IsLinked() ? onHexText : onText).SendText(text);
}
