// StreamConvertor: stream to text.
#include "elements/wvStreamConvertor.h"

#include "keel/Stream.h"

#include <string>

// Collects a whole stream in memory and sends it as one text. Size only reserves room; the end is
// where Read returns 0 or less, so a read that stops early still sends the bytes gathered so far.
void TWVStreamConvertor::doConvert(core::TData& value, uint16_t)
{
    if (Mode != 6 || value.Kind != core::TDataKind::Stream || value.Stream == nullptr)
        return;
    keel::TStream& stream = *value.Stream;
    std::string text;
    const int64_t size = stream.Size();
    if (size > 0)
        text.reserve(static_cast<size_t>(size));
    stream.Seek(0);
    char buffer[65536];
    for (;;) {
        const int32_t n = stream.Read(buffer, static_cast<int32_t>(sizeof buffer));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    onResult.SendText(text);
}
