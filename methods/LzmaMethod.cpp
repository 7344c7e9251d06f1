// LZMA (method 14) through liblzma's raw LZMA1 decoder. The data begin with the
// LZMA SDK version that wrote them (2 bytes), the size of the properties (2
// bytes, little-endian: 5) and the properties: the lc/lp/pb byte and the
// dictionary size (4 bytes). The data end at the declared size, or at an end
// marker, which flag bit 1 announces (Python's zipfile always writes one): where
// the size is known, decoding stops there, marker or not.
#include "LzmaStep.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint16_t FlagEndMarker = 1 << 1;
constexpr size_t PropertiesSize = 5;
constexpr uint32_t SmallestDictionary = 4096; // liblzma's own floor

// Reads `n` bytes of the entry's data into `to`; false when the data end first.
bool ReadBytes(TMethodIo& io, uint8_t* to, size_t n) noexcept
{
    while (n > 0) {
        const std::span<const uint8_t> in = io.Input();
        if (in.empty())
            return false;
        const size_t k = std::min(n, in.size());
        std::memcpy(to, in.data(), k);
        io.Consume(k);
        to += k;
        n -= k;
    }
    return true;
}

} // namespace

int32_t DecodeLzma(TMethodIo& io) noexcept
{
    uint8_t header[4 + PropertiesSize];
    if (!ReadBytes(io, header, 4))
        return ZipErrInput;
    // header[0..1]: the SDK's version, which changes nothing here
    if ((header[2] | header[3] << 8) != PropertiesSize)
        return ZipErrData;
    if (!ReadBytes(io, header + 4, PropertiesSize))
        return ZipErrInput;

    const int64_t declared = io.DeclaredSize();
    const bool endMarker = (io.Flags() & FlagEndMarker) != 0;
    if (declared < 0 && !endMarker)
        return ZipErrData; // neither a size nor an end marker says where the data end

    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, header + 4, PropertiesSize) != LZMA_OK)
        return ZipErrData;
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    struct TFreeOptions {
        lzma_options_lzma* Options;
        ~TFreeOptions() { std::free(Options); } // liblzma took it from malloc: no allocator was given
    } const freeOptions{options};
    // A dictionary larger than the whole output is never used: no more is allocated.
    if (declared >= 0 && options->dict_size > declared)
        options->dict_size = std::max(static_cast<uint32_t>(declared), SmallestDictionary);
    if (lzma_raw_decoder_memusage(filters) > MemoryLimit(declared))
        return ZipErrMemory;

    lzma_stream z = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&z, filters) != LZMA_OK)
        return ZipErrMemory;
    const TLzmaEnd end{z};
    int64_t left = declared; // bytes still to come, when the size is known
    return RunSteps(io, [&](std::span<const uint8_t> in, std::span<uint8_t> room) {
        // never past the declared size: the data may go on without an end marker
        if (left >= 0 && room.size() > static_cast<uint64_t>(left))
            room = room.first(static_cast<size_t>(left));
        TStep r = LzmaStep(z, in, room);
        if (left >= 0) {
            left -= static_cast<int64_t>(r.Given);
            r.End = r.End || (left == 0 && r.Result == ZipOk);
        }
        return r;
    });
}
