// Raw deflate data (no zlib header or trailer) as zlib writes it, for tests that
// need real compressed entries; their executables link zlib.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace ziptest {

// `plain` deflated at `level`; with Z_FULL_FLUSH the stream stays open (no final
// block), so that copies of it can follow one another.
inline std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& plain, int level = 6, int flush = Z_FINISH)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, plain.size()) + 16);
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace ziptest
