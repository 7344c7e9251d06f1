// Runs one deflate stream (or the data of another method) through the extraction
// five ways and reports any difference: ZipExtractEntry on streams with the plain
// decoder alone and with the fast loops through the window, and
// ZipExtractEntryInMemory with its memory loop (the one this processor runs, and
// the portable one of processors without BMI2) and with the plain decoder behind
// its private streams. The fuzz targets fuzz_inflate and fuzz_methods and the
// decoder tests share it.
#pragma once
#include "Crc32.h"
#include "KeelUnzip.h"
#include "ZipResult.h"
#include "keel/MemoryStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzinflate {

// How the stream sits in its archive.
struct TEntryShape {
    uint16_t Method = 8;        // deflated
    uint16_t Flags = 0;         // the local header's general-purpose flags
    int64_t DeclaredSize = -1;  // the local header's uncompressed size; -1: the real one
    int64_t LimitShift = 0;     // added to the data's size to give the compressed size field
    std::vector<uint8_t> After; // bytes after the data (the next header, a descriptor)
    bool CrcOfOutput = true;    // the header's CRC is the output's (else 0)
};

inline void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A local header with the shape's method and flags and the given fields, the
// data, then the shape's bytes after it.
inline std::vector<uint8_t> LocalEntry(const std::vector<uint8_t>& data, uint32_t crc, uint32_t compressSize,
                                       uint32_t size, const TEntryShape& shape)
{
    std::vector<uint8_t> a;
    Put(a, LocalHeaderSig, 4);
    Put(a, 20, 2);
    Put(a, shape.Flags, 2);
    Put(a, shape.Method, 2);
    Put(a, 0, 4); // time and date
    Put(a, crc, 4);
    Put(a, compressSize, 4);
    Put(a, size, 4);
    Put(a, 1, 2); // name length
    Put(a, 0, 2);
    a.push_back('e');
    a.insert(a.end(), data.begin(), data.end());
    a.insert(a.end(), shape.After.begin(), shape.After.end());
    return a;
}

struct TOutcome {
    int32_t Result = 0;
    std::vector<uint8_t> Bytes;
    bool operator==(const TOutcome&) const = default;
};

// The entry at the archive's start, through streams.
inline TOutcome ExtractFromStream(const std::vector<uint8_t>& archive, const TDecodeOptions& options)
{
    keel::TMemoryStream in(archive);
    keel::TMemoryStream out;
    TOutcome o;
    o.Result = ZipExtractEntry(&in, &out, -1, options);
    o.Bytes = out.Vector();
    return o;
}

// The entry at the archive's start, from memory into memory.
inline TOutcome ExtractInMemory(const std::vector<uint8_t>& archive, const TDecodeOptions& options)
{
    TOutcome o;
    o.Result = ZipExtractEntryInMemory(archive, 0, o.Bytes, -1, options);
    return o;
}

// Empty when all five agree; otherwise what differed.
inline std::string ComparePaths(const std::vector<uint8_t>& data, const TEntryShape& shape)
{
    const int64_t limit = std::max<int64_t>(0, static_cast<int64_t>(data.size()) + shape.LimitShift);
    // First the plain decoder with the data's own size, to learn the output's size and CRC.
    constexpr TDecodeOptions plainDecoder{.FastLoops = false};
    // A declared size of 0 would stop the output before its first byte: 64 MiB
    // stops none that a fuzz input or a test gives, and lets the library-backed
    // methods no more memory than their usual limits.
    TEntryShape open = shape;
    open.Flags &= ~8; // sizes in the header
    const TOutcome first =
        ExtractFromStream(LocalEntry(data, 0, static_cast<uint32_t>(data.size()), 64u << 20, open), plainDecoder);
    const auto produced = static_cast<int64_t>(first.Bytes.size());
    const uint32_t crc = shape.CrcOfOutput ? Crc32(first.Bytes.data(), static_cast<int32_t>(first.Bytes.size())) : 0;
    const int64_t declared = shape.DeclaredSize >= 0 ? shape.DeclaredSize : produced;
    const std::vector<uint8_t> archive =
        LocalEntry(data, crc, static_cast<uint32_t>(limit), static_cast<uint32_t>(declared), shape);
    const TOutcome plain = ExtractFromStream(archive, plainDecoder);
    const TOutcome window = ExtractFromStream(archive, {});
    const TOutcome memory = ExtractInMemory(archive, {});
    const TOutcome portable = ExtractInMemory(archive, {.Bmi2 = false}); // the loop of processors without BMI2
    const TOutcome memoryPlain = ExtractInMemory(archive, plainDecoder);
    auto describe = [](const TOutcome& o) {
        return std::to_string(o.Result) + " with " + std::to_string(o.Bytes.size()) + " bytes";
    };
    if (!(window == plain))
        return "window path " + describe(window) + ", plain decoder " + describe(plain);
    if (!(memory == plain))
        return "memory path " + describe(memory) + ", plain decoder " + describe(plain);
    if (!(portable == plain))
        return "memory path's portable loop " + describe(portable) + ", plain decoder " + describe(plain);
    if (!(memoryPlain == plain))
        return "plain decoder in memory " + describe(memoryPlain) + ", on streams " + describe(plain);
    return {};
}

} // namespace fuzzinflate
