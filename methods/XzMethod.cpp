// xz (method 95) through liblzma, which verifies the block checks (CRC-32,
// CRC-64 or SHA-256). Where the compressed size is known, the data may hold
// several xz streams one after the other, with stream padding, as xz itself
// reads them; where it is not, the data end with the first stream. Dictionaries
// are bounded by MemoryLimit: a stream that asks for more is refused with
// ZipErrMemory.
#include "LzmaStep.h"

int32_t DecodeXz(TMethodIo& io) noexcept
{
    const bool endKnown = io.InputEndKnown();
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&z, MemoryLimit(io.DeclaredSize()), endKnown ? LZMA_CONCATENATED : 0) != LZMA_OK)
        return ZipErrMemory;
    const TLzmaEnd end{z};
    // Concatenated streams end only where the input does: liblzma is told so.
    return RunSteps(io, [&](std::span<const uint8_t> in, std::span<uint8_t> room) {
        return LzmaStep(z, in, room, endKnown && in.empty());
    });
}
