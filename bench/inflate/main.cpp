// Inflate speed: every deflated entry of an archive, decompressed in memory by our
// decoder (ZipExtractEntryInMemory into a vector reserved to the entry size), by
// zlib's raw inflate followed by its crc32, and by libdeflate, on the same bytes in
// the same process. Prints MB/s of output (per second of processor time) for each
// and our ratio to each peer.
//
//   bench_inflate ARCHIVE [--rounds N] [--check] [--ours-only]
//
// --check also runs our decoder without its fast loops, requires every entry to
// give the same result and bytes from all decoders, and times the plain decoder.
// --ours-only skips the peers (for instruction counts under callgrind).
//
// The entries are cut into slices of about 16 MB of output. Each round, the three
// decoders take turns on every slice, and a decoder's time is the sum over the
// slices of its best time on each. The speed of this kind of machine drifts by up
// to a fifth for seconds at a time (other work on the same host); a slice takes a
// few tens of milliseconds, so a drift weighs on all three alike instead of on
// whichever decoder's whole round it fell in. Our decoder goes first on every
// slice in even rounds and last in odd ones.
#include "BenchCommon.h"
#include "KeelUnzip.h"
#include "keel/MemoryStream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr TDecodeOptions PlainDecoder{.FastLoops = false}; // without the fast loops, for --check

struct TEntry {
    std::string Name;
    int32_t HeaderOffset = 0;
    size_t DataOffset = 0; // first byte of the compressed data
    size_t CompressSize = 0;
    size_t Size = 0;
    uint32_t Crc = 0;
};

// The deflated entries, with their data found through the local headers.
std::vector<TEntry> ListDeflated(keel::TMemoryStream& archive)
{
    std::vector<TEntry> entries;
    TZipRec rec;
    for (int32_t rc = ZipFirstEntry(&archive, rec); rc == ZipOk; rc = ZipNextEntry(rec)) {
        if (rec.Entry.Method != 8)
            continue;
        TEntry e;
        e.Name = rec.EntryName;
        e.HeaderOffset = rec.HeaderOffset;
        e.DataOffset = static_cast<size_t>(ZipDataOffset(&archive, rec.HeaderOffset));
        e.CompressSize = static_cast<size_t>(rec.CompressSize);
        e.Size = static_cast<size_t>(rec.Size);
        e.Crc = rec.Entry.Crc;
        entries.push_back(std::move(e));
    }
    ZipCloseEntries(rec);
    return entries;
}

// Processor time of this process in seconds (user and system). The machine may be
// shared: time the process spends waiting for a core is left out, faults are not.
double CpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Runs `decode` over every entry `rounds` times and returns the best round in
// seconds of processor time.
template <typename F> double BestOf(int rounds, const std::vector<TEntry>& entries, F decode)
{
    return bench::BestOf(rounds, [&] {
        const double start = CpuSeconds();
        for (const TEntry& e : entries)
            decode(e);
        return CpuSeconds() - start;
    });
}

struct TSlice {
    size_t Begin = 0;
    size_t End = 0;
};

std::vector<TSlice> Slices(const std::vector<TEntry>& entries)
{
    constexpr size_t SliceBytes = 16'000'000;
    std::vector<TSlice> slices;
    size_t bytes = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        bytes += entries[i].Size;
        if (bytes >= SliceBytes || i + 1 == entries.size()) {
            slices.push_back({slices.empty() ? 0 : slices.back().End, i + 1});
            bytes = 0;
        }
    }
    return slices;
}

// Seconds of processor time that `decode` takes over the slice's entries.
template <typename F> double TimeSlice(const std::vector<TEntry>& entries, TSlice slice, F decode)
{
    const double start = CpuSeconds();
    for (size_t i = slice.Begin; i < slice.End; ++i)
        decode(entries[i]);
    return CpuSeconds() - start;
}

int32_t DecodeOurs(std::span<const uint8_t> archive, const TEntry& e, std::vector<uint8_t>& out,
                   const TDecodeOptions& options = {})
{
    out.reserve(e.Size);
    return ZipExtractEntryInMemory(archive, e.HeaderOffset, out, -1, options);
}

// zlib: raw inflate of the whole entry into a buffer of its size, then crc32.
bool DecodeZlib(const uint8_t* in, const TEntry& e, uint8_t* out)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in + e.DataOffset);
    z.avail_in = static_cast<uInt>(e.CompressSize);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(e.Size);
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    const uLong crc = crc32(crc32(0, nullptr, 0), out, static_cast<uInt>(e.Size));
    return rc == Z_STREAM_END && crc == e.Crc;
}

bool DecodeLibdeflate(libdeflate_decompressor* d, const uint8_t* in, const TEntry& e, uint8_t* out)
{
    size_t actual = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress(d, in + e.DataOffset, e.CompressSize, out, e.Size, &actual);
    return rc == LIBDEFLATE_SUCCESS && actual == e.Size && libdeflate_crc32(0, out, e.Size) == e.Crc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_inflate ARCHIVE [--rounds N] [--check] [--ours-only]\n");
        return 2;
    }
    int rounds = 3;
    bool check = false;
    bool oursOnly = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--check") == 0)
            check = true;
        else if (std::strcmp(argv[i], "--ours-only") == 0)
            oursOnly = true;
    }

    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    keel::TMemoryStream archive(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));
    const std::vector<TEntry> entries = ListDeflated(archive);
    size_t total = 0, compressed = 0, largest = 0;
    for (const TEntry& e : entries) {
        total += e.Size;
        compressed += e.CompressSize;
        largest = std::max(largest, e.Size);
    }
    std::printf("%s: %zu deflated entries, %.1f MB compressed, %.1f MB uncompressed\n", argv[1], entries.size(),
                compressed / 1e6, total / 1e6);
    if (entries.empty())
        return 1;

    const std::span<const uint8_t> bytes = archive.Vector();
    const uint8_t* in = archive.Data();
    libdeflate_decompressor* ld = libdeflate_alloc_decompressor();
    int failures = 0;

    if (check) {
        std::unique_ptr<uint8_t[]> peer(new uint8_t[largest + 1]);
        for (const TEntry& e : entries) {
            std::vector<uint8_t> fast, plain;
            const int32_t rcFast = DecodeOurs(bytes, e, fast);
            const int32_t rcPlain = DecodeOurs(bytes, e, plain, PlainDecoder);
            const bool zlibOk = DecodeZlib(in, e, peer.get());
            const bool same = rcFast == rcPlain && fast == plain &&
                              (!zlibOk || (fast.size() == e.Size && std::memcmp(fast.data(), peer.get(), e.Size) == 0));
            if (!same || rcFast != 0 || !zlibOk) {
                std::printf("MISMATCH %s: fast %d, plain %d, zlib %s\n", e.Name.c_str(), rcFast, rcPlain,
                            zlibOk ? "ok" : "failed");
                ++failures;
            }
        }
        std::printf("check: %zu entries, %d mismatches\n", entries.size(), failures);
    }

    const auto ours = [&](const TEntry& e) {
        std::vector<uint8_t> out;
        if (DecodeOurs(bytes, e, out) != ZipOk)
            ++failures;
    };
    const auto oursPlain = [&](const TEntry& e) {
        std::vector<uint8_t> out;
        if (DecodeOurs(bytes, e, out, PlainDecoder) != ZipOk)
            ++failures;
    };
    const auto zlib = [&](const TEntry& e) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[e.Size + 1]);
        if (!DecodeZlib(in, e, out.get()))
            ++failures;
    };
    const auto libdeflate = [&](const TEntry& e) {
        std::unique_ptr<uint8_t[]> out(new uint8_t[e.Size + 1]);
        if (!DecodeLibdeflate(ld, in, e, out.get()))
            ++failures;
    };
    const double mb = total / 1e6;
    if (check) {
        // The plain decoder alone, for scale: the fast loops are what the ratios owe to.
        const double plainTime = BestOf(1, entries, oursPlain);
        std::printf("ours, plain %8.1f MB/s   (without the fast loops)\n", mb / plainTime);
    }
    const std::vector<TSlice> slices = Slices(entries);
    std::vector<double> oursBest(slices.size(), 1e300), zlibBest(slices.size(), 1e300),
        libdeflateBest(slices.size(), 1e300);
    for (int round = 0; round < rounds; ++round)
        for (size_t k = 0; k < slices.size(); ++k) {
            const auto time = [&](std::vector<double>& best, const auto& decode) {
                best[k] = std::min(best[k], TimeSlice(entries, slices[k], decode));
            };
            // ours first in even rounds and last in odd ones
            if (round % 2 == 0)
                time(oursBest, ours);
            if (!oursOnly) {
                time(zlibBest, zlib);
                time(libdeflateBest, libdeflate);
            }
            if (round % 2 == 1)
                time(oursBest, ours);
        }
    const auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
    const double oursTime = sum(oursBest), zlibTime = sum(zlibBest), libdeflateTime = sum(libdeflateBest);
    libdeflate_free_decompressor(ld);
    std::printf("ours        %8.1f MB/s\n", mb / oursTime);
    if (oursOnly)
        return failures ? 1 : 0;

    std::printf("zlib        %8.1f MB/s   ours/zlib       %.2f\n", mb / zlibTime, zlibTime / oursTime);
    std::printf("libdeflate  %8.1f MB/s   ours/libdeflate %.2f\n", mb / libdeflateTime, libdeflateTime / oursTime);
    if (failures)
        std::printf("%d decoding failures\n", failures);
    return failures ? 1 : 0;
}
