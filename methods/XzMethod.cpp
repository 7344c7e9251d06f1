// xz (method 95) through liblzma: one xz stream, whose block checks (CRC-32,
// CRC-64 or SHA-256) the library verifies. Its dictionary is bounded by
// MemoryLimit: a stream that asks for more is refused with ZipErrMemory.
#include "MethodDecoders.h"

#include <lzma.h>

int32_t DecodeXz(TMethodIo& io) noexcept
{
    lzma_stream z = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_stream_decoder(&z, MemoryLimit(io.DeclaredSize()), 0);
    if (init != LZMA_OK)
        return ZipErrMemory;
    struct TEnd {
        lzma_stream& Z;
        ~TEnd() { lzma_end(&Z); }
    } const end{z};
    return RunSteps(io, [&z](std::span<const uint8_t> in, std::span<uint8_t> room) {
        z.next_in = in.data();
        z.avail_in = in.size();
        z.next_out = room.data();
        z.avail_out = room.size();
        const lzma_ret rc = lzma_code(&z, LZMA_RUN);
        TStep r;
        r.Taken = in.size() - z.avail_in;
        r.Given = room.size() - z.avail_out;
        switch (rc) {
        case LZMA_OK:
        case LZMA_BUF_ERROR: // no progress: RunSteps tells a short stream from a stuck one
            break;
        case LZMA_STREAM_END:
            r.End = true;
            break;
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
            r.Result = ZipErrMemory;
            break;
        default: // not an xz stream, unsupported options, corrupt data or a failed check
            r.Result = ZipErrData;
            break;
        }
        return r;
    });
}
