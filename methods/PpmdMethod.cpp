// PPMd entries: the header's order, memory size and restoration method choose
// the model; the symbols are decoded until the declared size is out, and then
// the range decoder must stand exactly where the writer's flush left it, right
// away or after an end mark (7-Zip's writer puts one; others may not). An entry
// of unknown size ends at its end mark. The model's memory is what the header
// asks for (1 to 256 MiB), taken once per entry, whatever size the headers declare.
#include "PpmdMethod.h"

#include "PpmdModel.h"
#include "ZipResult.h"

#include <memory>
#include <span>

namespace {

// The entry's bytes as the range decoder asks for them: a span of TMethodIo's
// input, consumed as it is used up.
struct TInputWindow {
    TMethodIo& Io;
    std::span<const uint8_t> Span; // what Io gave last

    // Consumes what was used of the last span and takes the next one.
    static bool Refill(TPpmdRange& range, void* owner) noexcept
    {
        auto& self = *static_cast<TInputWindow*>(owner);
        self.Io.Consume(self.Span.size());
        self.Span = self.Io.Input();
        range.Next = self.Span.data();
        range.End = range.Next + self.Span.size();
        return !self.Span.empty();
    }

    // Consumes what was used of the last span.
    void Settle(const TPpmdRange& range) noexcept
    {
        if (!Span.empty())
            Io.Consume(static_cast<size_t>(range.Next - Span.data()));
        Span = {};
    }
};

} // namespace

int32_t DecodePpmd(TMethodIo& io) noexcept
{
    TInputWindow window{io, {}};
    TPpmdRange rc(&TInputWindow::Refill, &window);

    // the header: order - 1 (4 bits), memory in MiB - 1 (8 bits), restoration method (4 bits)
    uint8_t header[2];
    for (uint8_t& b : header) {
        if (rc.Next == rc.End && !TInputWindow::Refill(rc, &window))
            return ZipErrInput;
        b = *rc.Next++;
    }
    const unsigned value = header[0] | header[1] << 8;
    const unsigned order = (value & 0xF) + 1;
    const uint32_t megabytes = ((value >> 4) & 0xFF) + 1;
    const unsigned restore = value >> 12;
    // 2 would freeze the model when full; 7-Zip refuses it too
    if (order < TPpmdModel::MinOrder || restore > TPpmdModel::RestoreCutOff)
        return ZipErrData;

    const auto model = std::make_unique<TPpmdModel>();
    if (!model->Allocate(megabytes << 20))
        return ZipErrMemory;
    model->Start(order, restore);
    if (!rc.Start()) {
        window.Settle(rc);
        return rc.RanDry() ? ZipErrInput : ZipErrData;
    }

    const int64_t declared = io.DeclaredSize();
    const std::span<uint8_t> out = io.Output();
    int64_t left = declared; // bytes still to decode; -1 while unknown
    size_t filled = 0;
    int32_t result = ZipOk;
    while (left != 0) {
        const int symbol = model->DecodeSymbol(rc);
        if (rc.Failed() || symbol < 0) {
            if (rc.RanDry())
                result = ZipErrInput;
            else if (symbol == -1 && left < 0)
                break; // the end mark of an entry of unknown size
            else
                result = ZipErrData; // an end mark before the declared size, or damage
            break;
        }
        out[filled++] = static_cast<uint8_t>(symbol);
        if (left > 0)
            --left;
        if (filled == out.size()) {
            if (!io.Flush(filled)) {
                result = ZipErrWrite;
                break;
            }
            filled = 0;
        }
    }
    // After the declared size, the code stands where the writer's flush left it:
    // at once (writers that put no end mark), or after the end mark.
    if (result == ZipOk && left == 0 && !rc.FinishedCleanly()) {
        const int mark = model->DecodeSymbol(rc);
        if (rc.RanDry())
            result = ZipErrInput;
        else if (mark != -1 || rc.IsBroken() || !rc.FinishedCleanly())
            result = ZipErrData;
    }
    window.Settle(rc);
    if (result == ZipOk && filled > 0 && !io.Flush(filled))
        result = ZipErrWrite;
    return result;
}
