// bzip2, LZMA, xz and Zstandard entries through the extraction, with the
// decoders that InstallLibraryMethods installs: entries that the libraries
// compress in the test decode to their bytes on every path (streams with and
// without the central sizes, data descriptors, memory), data cut short or
// damaged fails with a result code, declared sizes bound the output, and the
// memory limits refuse what would take too much.
#include "LibraryMethods.h"
#include "Crc32.h"
#include "ExtractFirst.h"
#include "KeelUnzip.h"
#include "LibraryCompress.h"
#include "ZipBuilder.h"
#include "ZipMethods.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace ziptest;

using methodtest::ExtractFirst;
using methodtest::TResult;

namespace {

std::vector<uint8_t> Text(size_t size, uint32_t seed)
{
    static const char* const words[] = {"bzip2 ", "block ", "window ", "of ", "the ", "stream\n", "frame ", "xz "};
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < size)
        for (const char* c = words[rng() % std::size(words)]; *c && out.size() < size; ++c)
            out.push_back(static_cast<uint8_t>(*c));
    return out;
}

std::vector<uint8_t> Noise(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// Text, noise and long runs, 2 MiB: many output buffers, several bzip2 blocks.
std::vector<uint8_t> Mixed()
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; out.size() < (2u << 20); ++i) {
        const std::vector<uint8_t> part = i % 3 == 0   ? Text(90000, i)
                                          : i % 3 == 1 ? Noise(20000, i)
                                                       : std::vector<uint8_t>(150000, 'r');
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

struct TMethodCase {
    const char* What;
    uint16_t Method;
    uint16_t Flags;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> Compress;
};

// Every method, and LZMA with and without its end marker.
std::vector<TMethodCase> MethodCases()
{
    return {
        {"bzip2", MethodBzip2, 0, [](const auto& p) { return Bzip2Compress(p, 1); }},
        {"lzma with end marker", MethodLzma, FlagLzmaEndMarker, [](const auto& p) { return LzmaCompress(p, true); }},
        {"lzma without end marker", MethodLzma, 0, [](const auto& p) { return LzmaCompress(p, false); }},
        {"xz", MethodXz, 0, [](const auto& p) { return XzCompress(p, 1); }},
        {"zstd", MethodZstd, 0, [](const auto& p) { return ZstdCompress(p); }},
        {"zstd as method 20", MethodOldZstd, 0, [](const auto& p) { return ZstdCompress(p, 19); }},
    };
}

TEntryLayout Entry(const TMethodCase& c, const std::vector<uint8_t>& plain)
{
    TEntryLayout e;
    e.Name = c.What;
    e.Method = c.Method;
    e.Flags = c.Flags;
    e.Plain = plain;
    e.Data = c.Compress(plain);
    return e;
}

// An archive of one entry whose data are `data` and whose headers declare
// `plain` (its size and CRC), the compressed size being that of the data.
std::vector<uint8_t> OneEntry(const TMethodCase& c, const std::vector<uint8_t>& data, const std::vector<uint8_t>& plain)
{
    TEntryLayout e;
    e.Name = "e";
    e.Method = c.Method;
    e.Flags = c.Flags;
    e.Data = data;
    e.Plain = plain;
    return TZipBuilder().Add(e).Build();
}

TEST(LibraryMethods, InstalledForTheirNumbersOnly)
{
    InstallLibraryMethods();
    for (uint16_t method : {MethodBzip2, MethodLzma, MethodOldZstd, MethodZstd, MethodXz})
        EXPECT_NE(ZipInstalledMethod(method), nullptr) << method;
    for (uint16_t method : {0, 2, 8, 9, 13, 97, 99, 255, 256, 0xFFFF})
        EXPECT_EQ(ZipInstalledMethod(method), nullptr) << method;
    // the decoder's own methods cannot be replaced
    EXPECT_FALSE(ZipInstallMethod(8, ZipInstalledMethod(MethodBzip2)));
    EXPECT_FALSE(ZipInstallMethod(256, ZipInstalledMethod(MethodBzip2)));
}

// Each method on empty, tiny, text, noise and 2 MiB of mixed data, in an archive
// with sizes in the headers and in one with data descriptors: the entry decodes
// to its bytes through the walk, from its bare local header and into memory.
TEST(LibraryMethods, RoundTrips)
{
    InstallLibraryMethods();
    const std::vector<std::vector<uint8_t>> inputs = {{}, {'a'}, Text(300000, 1), Noise(70000, 2), Mixed()};
    for (const TMethodCase& c : MethodCases()) {
        for (const std::vector<uint8_t>& plain : inputs) {
            for (bool descriptor : {false, true}) {
                SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(plain.size()) + " bytes" +
                             (descriptor ? ", data descriptor" : ""));
                TEntryLayout e = Entry(c, plain);
                if (descriptor) {
                    e.Flags |= 8;
                    e.SizesInLocalHeader = false;
                    e.Descriptor = true;
                }
                const std::vector<uint8_t> archive = TZipBuilder().Add(e).Stored("next", "after").Build();
                keel::TMemoryStream in(archive);
                TZipRec rec;
                ASSERT_EQ(ZipFirstEntry(&in, rec), ZipOk);
                EXPECT_EQ(rec.Entry.Method, c.Method);

                keel::TMemoryStream out;
                EXPECT_EQ(ZipExtractEntry(&in, &out, rec), ZipOk);
                EXPECT_TRUE(out.Vector() == plain);
                std::vector<uint8_t> memory;
                EXPECT_EQ(ZipExtractEntryInMemory(archive, rec, memory), ZipOk);
                EXPECT_TRUE(memory == plain);

                // From the local header alone: without sizes, only an end marker
                // tells where LZMA data end.
                keel::TMemoryStream bare;
                in.Seek(rec.HeaderOffset);
                const bool ends = !(descriptor && c.Method == MethodLzma && !(c.Flags & FlagLzmaEndMarker));
                EXPECT_EQ(ZipExtractEntry(&in, &bare), ends ? ZipOk : ZipErrData);
                if (ends) {
                    EXPECT_TRUE(bare.Vector() == plain);
                }
            }
        }
    }
}

// Every proper prefix of each method's data (the compressed size cut to it), and
// every single damaged byte: a failure code, never a crash and never other bytes
// with success. Damage may leave the bytes as they were (bits that no output
// depends on, LZMA's version bytes): then success is right. A prefix fails,
// except for LZMA, whose data end at the declared size: the end marker and the
// range coder's last bytes may be missing.
TEST(LibraryMethods, CutShortAndDamaged)
{
    InstallLibraryMethods();
    const std::vector<uint8_t> plain = Text(6000, 3);
    const auto isFailure = [](int32_t rc) {
        return rc == ZipErrInput || rc == ZipErrData || rc == ZipErrCrc || rc == ZipErrMemory || rc == ZipErrOverrun;
    };
    for (const TMethodCase& c : MethodCases()) {
        const std::vector<uint8_t> data = c.Compress(plain);
        ASSERT_EQ(ExtractFirst(OneEntry(c, data, plain)).Code, ZipOk) << c.What;
        const auto check = [&](const TResult& r, bool mayDecode) {
            if (mayDecode && r.Code == ZipOk) {
                EXPECT_TRUE(r.Bytes == plain);
            } else {
                EXPECT_TRUE(isFailure(r.Code)) << r.Code;
            }
        };
        for (size_t n = 0; n < data.size(); ++n) {
            SCOPED_TRACE(std::string(c.What) + ", first " + std::to_string(n) + " bytes");
            check(ExtractFirst(OneEntry(c, std::vector<uint8_t>(data.begin(), data.begin() + n), plain)),
                  c.Method == MethodLzma);
        }
        for (size_t at = 0; at < data.size(); ++at) {
            SCOPED_TRACE(std::string(c.What) + ", byte " + std::to_string(at) + " damaged");
            std::vector<uint8_t> damaged = data;
            damaged[at] ^= 0x5A;
            check(ExtractFirst(OneEntry(c, damaged, plain)), true);
        }
    }
}

// Zstandard frames and xz streams one after the other (a writer may begin with
// a skippable frame, or cut its output in pieces): where the compressed size is
// known, all of them are the entry's; where it is not (a data descriptor, read
// from the local header alone), the data end with the first stream, or frame
// that is not skippable.
TEST(LibraryMethods, SeveralStreams)
{
    InstallLibraryMethods();
    const std::vector<uint8_t> first = Text(50000, 6), second = Text(30000, 7);
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());
    const std::vector<uint8_t> skippable = {0x5E, 0x2A, 0x4D, 0x18, 3, 0, 0, 0, 's', 'k', 'p'};
    const auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<uint8_t> padding(4, 0); // xz stream padding: a multiple of 4 zero bytes
    const struct {
        const char* What;
        uint16_t Method;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> Plain;
        int32_t SizeKnown;   // the result through the walk
        int32_t SizeUnknown; // from the local header alone
    } cases[] = {
        {"zstd, a skippable frame, then the frame", MethodZstd, join({skippable, ZstdCompress(first)}), first, ZipOk,
         ZipOk},
        {"zstd, two frames", MethodZstd, join({ZstdCompress(first), skippable, ZstdCompress(second)}), both, ZipOk,
         ZipErrCrc},
        {"xz, two streams with padding between", MethodXz, join({XzCompress(first, 1), padding, XzCompress(second, 1)}),
         both, ZipOk, ZipErrCrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TEntryLayout e;
        e.Name = "e";
        e.Method = c.Method;
        e.Flags = 8;
        e.SizesInLocalHeader = false;
        e.Descriptor = true;
        e.Data = c.Data;
        e.Plain = c.Plain;
        const std::vector<uint8_t> archive = TZipBuilder().Add(e).Build();
        keel::TMemoryStream in(archive);
        TZipRec rec;
        ASSERT_EQ(ZipFirstEntry(&in, rec), ZipOk);
        keel::TMemoryStream out;
        EXPECT_EQ(ZipExtractEntry(&in, &out, rec), c.SizeKnown);
        EXPECT_TRUE(out.Vector() == c.Plain);
        keel::TMemoryStream bare;
        in.Seek(0);
        EXPECT_EQ(ZipExtractEntry(&in, &bare), c.SizeUnknown);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), bare.Vector().begin(), bare.Vector().end()));
    }
}

// `archive` (one entry) with `size` as the uncompressed size of its local and
// central headers, at 22 bytes into the one and 24 into the other.
std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> archive, uint32_t size, size_t nameSize)
{
    const size_t central = archive.size() - 22 - 46 - nameSize;
    for (int i = 0; i < 4; ++i) {
        archive[22 + i] = static_cast<uint8_t>(size >> (8 * i));
        archive[central + 24 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return archive;
}

// The declared size bounds the output: an entry declared shorter than its data
// gives no more than that (more is damage: ZipErrOverrun), except LZMA, whose
// data end there. Declared longer, the data that end on their own decode whole
// (as deflate's do); LZMA without its end marker decodes on into what is not
// there, and fails.
TEST(LibraryMethods, DeclaredSizes)
{
    InstallLibraryMethods();
    const std::vector<uint8_t> plain = Text(100000, 4);
    const std::vector<uint8_t> shorter(plain.begin(), plain.begin() + 40000);
    for (const TMethodCase& c : MethodCases()) {
        SCOPED_TRACE(c.What);
        const std::vector<uint8_t> data = c.Compress(plain);
        const bool lzma = c.Method == MethodLzma;
        const bool marker = (c.Flags & FlagLzmaEndMarker) != 0;

        TResult r = ExtractFirst(WithDeclaredSize(OneEntry(c, data, plain), 40000, 1));
        EXPECT_EQ(r.Code, lzma ? ZipErrCrc : ZipErrOverrun);
        EXPECT_TRUE(r.Bytes == shorter);
        r = ExtractFirst(OneEntry(c, data, shorter)); // its CRC too
        EXPECT_EQ(r.Code, lzma ? ZipOk : ZipErrOverrun);

        r = ExtractFirst(WithDeclaredSize(OneEntry(c, data, plain), 100001, 1));
        if (lzma && !marker) {
            EXPECT_TRUE(r.Code == ZipErrInput || r.Code == ZipErrCrc) << r.Code;
            // what went out before the failure are the entry's bytes
            EXPECT_TRUE(r.Bytes.size() <= plain.size() && std::equal(r.Bytes.begin(), r.Bytes.end(), plain.begin()));
        } else {
            EXPECT_EQ(r.Code, ZipOk);
            EXPECT_TRUE(r.Bytes == plain);
        }
    }
}

// The xz block header's LZMA2 dictionary size made `code` (the one-byte form:
// 2^(code/2 + 12), times 1.5 for odd codes), its CRC-32 made good again. The
// stream header is 12 bytes; the block header follows: its size byte, flags,
// the sizes the flags announce, the filter's ID, properties size and properties
// byte, padding, CRC-32.
std::vector<uint8_t> WithXzDictionary(std::vector<uint8_t> xz, uint8_t code)
{
    const size_t header = 12;
    const size_t headerSize = (xz[header] + 1u) * 4;
    const size_t flagsAt = header + 1;
    EXPECT_EQ(xz[flagsAt] & 3, 0) << "one filter";
    size_t at = flagsAt + 1;
    // the compressed and uncompressed sizes, when the flags say they are there
    for (uint8_t present : {0x40, 0x80})
        if (xz[flagsAt] & present)
            while (xz[at++] & 0x80) {
            }
    EXPECT_EQ(xz[at], 0x21) << "LZMA2";
    at += 2; // the ID, the properties size (1)
    xz[at] = code;
    const uint32_t crc = Crc32(xz.data() + header, static_cast<int32_t>(headerSize - 4));
    for (int i = 0; i < 4; ++i)
        xz[header + headerSize - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return xz;
}

// A Zstandard frame's window made 2^log: the frame has neither a single segment
// nor a dictionary ID, so its window descriptor follows the descriptor byte
// (exponent in the high five bits, on top of 2^10).
std::vector<uint8_t> WithZstdWindow(std::vector<uint8_t> frame, int log)
{
    const uint8_t descriptor = frame[4];
    EXPECT_EQ(descriptor & 0x20, 0) << "no single segment";
    EXPECT_EQ(descriptor & 3, 0) << "no dictionary ID";
    frame[5] = static_cast<uint8_t>((log - 10) << 3);
    return frame;
}

// Dictionaries and windows cost memory before any byte decodes: a stream that
// asks for more than an entry of its declared size can need is refused with
// ZipErrMemory, what the usual settings ask for is given, and a declared size
// that is larger (true or not) allows more, up to the cap.
TEST(LibraryMethods, MemoryLimits)
{
    InstallLibraryMethods();
    const std::vector<uint8_t> plain = Text(3000, 5);
    const std::vector<uint8_t> xz = XzCompress(plain, 0);
    // without the content size in the frame: the library would otherwise decode
    // it without a window buffer, and ask for no window memory at all
    const std::vector<uint8_t> zstd = ZstdCompress(plain, 3, 10, false);
    std::vector<uint8_t> lzmaHuge = LzmaCompress(plain, true, 1 << 16);
    for (int i = 0; i < 4; ++i)
        lzmaHuge[5 + i] = 0xFF; // the dictionary size after the header and the lc/lp/pb byte
    // The entry with its true sizes, or (declared >= 0) with a data descriptor and
    // `declared` as the central directory's size.
    auto entry = [&](uint16_t method, const std::vector<uint8_t>& data, int64_t declared) {
        TEntryLayout e;
        e.Name = "e";
        e.Method = method;
        e.Flags = method == MethodLzma ? FlagLzmaEndMarker : 0;
        e.Data = data;
        e.Plain = plain;
        if (declared >= 0) {
            e.Flags |= 8;
            e.SizesInLocalHeader = false;
            e.Descriptor = true;
        }
        std::vector<uint8_t> archive = TZipBuilder().Add(e).Build();
        if (declared >= 0) // in the central header; the local one has zeros
            archive = WithDeclaredSize(archive, static_cast<uint32_t>(declared), e.Name.size());
        return archive;
    };
    const int64_t trueSizes = -1;
    const int64_t large = 300 << 20;
    const struct {
        const char* What;
        std::vector<uint8_t> Archive;
        bool Bare; // from the local header alone, without the central sizes
        int32_t Result;
    } cases[] = {
        {"xz, dictionary of 64 MiB", entry(MethodXz, WithXzDictionary(xz, 28), trueSizes), false, ZipOk},
        {"xz, dictionary of 1.5 GiB", entry(MethodXz, WithXzDictionary(xz, 37), trueSizes), false, ZipErrMemory},
        {"xz, dictionary of 1.5 GiB, 300 MiB declared", entry(MethodXz, WithXzDictionary(xz, 37), large), false,
         ZipErrMemory},
        {"xz, dictionary of 256 MiB, 300 MiB declared", entry(MethodXz, WithXzDictionary(xz, 32), large), false, ZipOk},
        {"zstd, window of 2^27", entry(MethodZstd, WithZstdWindow(zstd, 27), trueSizes), false, ZipOk},
        {"zstd, window of 2^28", entry(MethodZstd, WithZstdWindow(zstd, 28), trueSizes), false, ZipErrMemory},
        {"zstd, window of 2^28, 300 MiB declared", entry(MethodZstd, WithZstdWindow(zstd, 28), large), false, ZipOk},
        {"lzma, dictionary of 4 GiB, size declared", entry(MethodLzma, lzmaHuge, trueSizes), false, ZipOk},
        {"lzma, dictionary of 4 GiB, no size", entry(MethodLzma, lzmaHuge, large), true, ZipErrMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        keel::TMemoryStream in(c.Archive);
        TZipRec rec;
        ASSERT_EQ(ZipFirstEntry(&in, rec), ZipOk);
        keel::TMemoryStream out;
        in.Seek(rec.HeaderOffset);
        EXPECT_EQ(c.Bare ? ZipExtractEntry(&in, &out) : ZipExtractEntry(&in, &out, rec), c.Result);
        if (c.Result == ZipOk) {
            EXPECT_TRUE(out.Vector() == plain);
        }
    }
}

} // namespace
