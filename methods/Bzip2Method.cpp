// bzip2 (method 12) through libbz2: one bzip2 stream, whose block CRCs and
// stream CRC the library checks. Its memory is bounded by the format: at most
// about 3.6 MiB for the largest block size.
#include "MethodDecoders.h"

#include <bzlib.h>

#include <climits>

int32_t DecodeBzip2(TMethodIo& io) noexcept
{
    bz_stream z{};
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK)
        return ZipErrMemory;
    struct TEnd {
        bz_stream& Z;
        ~TEnd() { BZ2_bzDecompressEnd(&Z); }
    } const end{z};
    return RunSteps(io, [&z](std::span<const uint8_t> in, std::span<uint8_t> room) {
        // the library reads through a char* that it never writes through
        z.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
        z.avail_in = static_cast<unsigned>(std::min<size_t>(in.size(), UINT_MAX));
        z.next_out = reinterpret_cast<char*>(room.data());
        z.avail_out = static_cast<unsigned>(std::min<size_t>(room.size(), UINT_MAX));
        const unsigned inBefore = z.avail_in, outBefore = z.avail_out;
        const int rc = BZ2_bzDecompress(&z);
        TStep r;
        r.Taken = inBefore - z.avail_in;
        r.Given = outBefore - z.avail_out;
        r.End = rc == BZ_STREAM_END;
        if (rc == BZ_MEM_ERROR)
            r.Result = ZipErrMemory;
        else if (rc != BZ_OK && rc != BZ_STREAM_END)
            r.Result = ZipErrData; // a bad header, block or CRC
        return r;
    });
}
