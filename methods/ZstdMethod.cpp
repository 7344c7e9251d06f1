// Zstandard (method 93, and 20 of early writers) through libzstd. The data are
// frames one after the other, skippable ones among them; the library checks each
// frame's checksum where it has one. Where the compressed size is known, every
// frame up to it is the entry's; where it is not, the data end with the first
// frame that is not skippable. The window a frame may ask for is capped: 2^27 bytes
// (the library's own default), more only for an entry declared larger, up to
// 2^31 bytes.
#include "MethodDecoders.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

namespace {

// The magic numbers of skippable frames: 0x184D2A50 to 0x184D2A5F.
constexpr uint32_t SkippableMagic = 0x184D2A50;
constexpr uint32_t SkippableMagicMask = 0xFFFFFFF0;

// The largest window log an entry of `declaredSize` bytes may need, within what
// the library takes (30 in 32-bit builds).
int WindowLogLimit(int64_t declaredSize) noexcept
{
    int log = 27;
    while (log < 31 && declaredSize > (int64_t{1} << log))
        ++log;
    return std::min(log, ZSTD_dParam_getBounds(ZSTD_d_windowLogMax).upperBound);
}

struct TFreeContext {
    void operator()(ZSTD_DCtx* context) const noexcept { ZSTD_freeDCtx(context); }
};

} // namespace

int32_t DecodeZstd(TMethodIo& io) noexcept
{
    const std::unique_ptr<ZSTD_DCtx, TFreeContext> context(ZSTD_createDCtx());
    if (!context)
        return ZipErrMemory;
    if (ZSTD_isError(ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, WindowLogLimit(io.DeclaredSize()))))
        return ZipErrMemory;
    const bool endKnown = io.InputEndKnown();
    bool betweenFrames = false; // a frame ended, and nothing of the next one was taken
    uint32_t magic = 0;         // the current frame's first bytes, little-endian
    uint32_t magicBytes = 0;    // how many of its 4 were taken
    return RunSteps(io, [&](std::span<const uint8_t> in, std::span<uint8_t> room) {
        TStep r;
        if (betweenFrames && in.empty()) {
            r.End = true; // the data end after a whole frame
            return r;
        }
        ZSTD_inBuffer input{in.data(), in.size(), 0};
        ZSTD_outBuffer output{room.data(), room.size(), 0};
        const size_t rc = ZSTD_decompressStream(context.get(), &output, &input);
        r.Taken = input.pos;
        r.Given = output.pos;
        // One call takes the bytes of one frame: it returns where a frame ends.
        for (size_t i = 0; i < r.Taken && magicBytes < 4; ++i, ++magicBytes)
            magic |= static_cast<uint32_t>(in[i]) << (8 * magicBytes);
        if (ZSTD_isError(rc)) {
            const ZSTD_ErrorCode code = ZSTD_getErrorCode(rc);
            r.Result = code == ZSTD_error_memory_allocation || code == ZSTD_error_frameParameter_windowTooLarge
                           ? ZipErrMemory
                           : ZipErrData;
        } else if (rc == 0) { // a frame is whole and every byte of it is out
            betweenFrames = true;
            r.End = !endKnown && (magic & SkippableMagicMask) != SkippableMagic;
            magic = magicBytes = 0;
        } else if (r.Taken > 0) {
            betweenFrames = false;
        }
        return r;
    });
}
