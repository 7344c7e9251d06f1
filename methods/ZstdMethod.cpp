// Zstandard (method 93, and 20 of early writers) through libzstd: one frame
// (skippable frames before it are passed over), whose checksum the library
// checks when the frame has one. The window it may need is capped: 2^27 bytes
// (the library's own default), more only for an entry declared larger, up to
// 2^31 bytes.
#include "MethodDecoders.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

namespace {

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
    return RunSteps(io, [&context](std::span<const uint8_t> in, std::span<uint8_t> room) {
        ZSTD_inBuffer input{in.data(), in.size(), 0};
        ZSTD_outBuffer output{room.data(), room.size(), 0};
        const size_t rc = ZSTD_decompressStream(context.get(), &output, &input);
        TStep r;
        r.Taken = input.pos;
        r.Given = output.pos;
        if (ZSTD_isError(rc)) {
            const ZSTD_ErrorCode code = ZSTD_getErrorCode(rc);
            r.Result = code == ZSTD_error_memory_allocation || code == ZSTD_error_frameParameter_windowTooLarge
                           ? ZipErrMemory
                           : ZipErrData;
        } else {
            r.End = rc == 0; // the frame is whole and every byte of it is out
        }
        return r;
    });
}
