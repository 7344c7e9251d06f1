// What the xz and LZMA decoders share: one call of liblzma's decoder as RunSteps
// takes it, and the stream's release on every path.
#pragma once
#include "MethodDecoders.h"

#include <lzma.h>

// Ends the stream's decoder when it goes out of scope.
struct TLzmaEnd {
    lzma_stream& Z;
    ~TLzmaEnd() { lzma_end(&Z); }
};

// `finish`: the input ends here (liblzma then checks that the stream ends too).
inline TStep LzmaStep(lzma_stream& z, std::span<const uint8_t> in, std::span<uint8_t> room,
                      bool finish = false) noexcept
{
    z.next_in = in.data();
    z.avail_in = in.size();
    z.next_out = room.data();
    z.avail_out = room.size();
    const lzma_ret rc = lzma_code(&z, finish ? LZMA_FINISH : LZMA_RUN);
    TStep r;
    r.Taken = in.size() - z.avail_in;
    r.Given = room.size() - z.avail_out;
    switch (rc) {
    case LZMA_OK:
    case LZMA_BUF_ERROR: // no progress: RunSteps tells a short stream from a stuck one
        break;
    case LZMA_STREAM_END: // the end of the xz stream, or LZMA's end marker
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
}
