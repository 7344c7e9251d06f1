// The library-backed method decoders, and the loop they share: the entry's
// compressed bytes in, decoded bytes out through the extraction's buffer, until
// the library reports the end of its stream.
#pragma once
#include "ZipMethods.h"
#include "ZipResult.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

int32_t DecodeBzip2(TMethodIo& io) noexcept;
int32_t DecodeLzma(TMethodIo& io) noexcept;
int32_t DecodeXz(TMethodIo& io) noexcept;
int32_t DecodeZstd(TMethodIo& io) noexcept;

// The memory one entry's decoder may take. 128 MiB covers the usual settings (xz
// -9 and 7-Zip's highest levels use dictionaries of 64 MiB). An entry declared
// larger may take about its own size, up to 1 GiB: a dictionary or window larger
// than the whole output is never needed, and a declared size that lies costs
// that much at most.
constexpr uint64_t DefaultMemoryLimit = uint64_t{128} << 20;
constexpr uint64_t MaxMemoryLimit = uint64_t{1} << 30;

inline uint64_t MemoryLimit(int64_t declaredSize) noexcept
{
    constexpr uint64_t tables = uint64_t{16} << 20; // the decoder's own state beside its dictionary
    if (declaredSize < 0)
        return DefaultMemoryLimit;
    return std::clamp(static_cast<uint64_t>(declaredSize) + tables, DefaultMemoryLimit, MaxMemoryLimit);
}

// What one call of a library decoder did.
struct TStep {
    size_t Taken = 0;       // input bytes consumed
    size_t Given = 0;       // output bytes written
    bool End = false;       // the stream ended: nothing further is decoded
    int32_t Result = ZipOk; // a failure the library reported
};

// Runs `step(input, room)` until the stream ends: the input is what TMethodIo
// offers, the room what is left of its output buffer, which goes out whenever it
// is full and at the end. A call that neither takes nor gives means the data end
// too soon (no input left: ZipErrInput) or the library is stuck (ZipErrData);
// every other call moves on, so the loop ends.
template <typename TStepFn> int32_t RunSteps(TMethodIo& io, TStepFn step) noexcept
{
    const std::span<uint8_t> out = io.Output();
    size_t filled = 0; // bytes of `out` waiting to go out
    for (;;) {
        const std::span<const uint8_t> in = io.Input();
        const TStep r = step(in, out.subspan(filled));
        io.Consume(r.Taken);
        filled += r.Given;
        if (r.Result != ZipOk)
            return r.Result;
        if (filled == out.size() || r.End) {
            if (!io.Flush(filled))
                return ZipErrWrite;
            filled = 0;
        }
        if (r.End)
            return ZipOk;
        if (r.Taken == 0 && r.Given == 0)
            return in.empty() ? ZipErrInput : ZipErrData;
    }
}
