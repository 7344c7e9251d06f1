// xz (method 95) through liblzma: one xz stream, whose block checks (CRC-32,
// CRC-64 or SHA-256) the library verifies. Its dictionary is bounded by
// MemoryLimit: a stream that asks for more is refused with ZipErrMemory.
#include "LzmaStep.h"

int32_t DecodeXz(TMethodIo& io) noexcept
{
    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&z, MemoryLimit(io.DeclaredSize()), 0) != LZMA_OK)
        return ZipErrMemory;
    const TLzmaEnd end{z};
    return RunSteps(io, [&z](std::span<const uint8_t> in, std::span<uint8_t> room) { return LzmaStep(z, in, room); });
}
