// The fast loops against the plain decoder: on deflate streams written by zlib,
// on mutated copies of them and on random streams with unusual codes (deflate's
// and deflate64's), both must give the same result, bytes, CRC, flushes and
// final bit reader state.
#include "../fuzz/InflatePaths.h"
#include "BitWriter.h"
#include "InflateTestUtil.h"
#include "WordCopy.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

using inflatetest::RunInflate;
using inflatetest::TInflateOptions;
using inflatetest::TInflateRun;

namespace {

// Raw deflate data of `plain` as zlib writes it.
std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& plain, int level, int strategy)
{
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
        return {};
    std::vector<uint8_t> out(deflateBound(&z, plain.size()) + 16);
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

// Inputs of several kinds: word text, structured binary, noise, long runs.
std::vector<uint8_t> MakeInput(std::mt19937& rng, int kind, size_t size)
{
    static const char* words[] = {"the ",  "inflate ", "window ", "of ",     "32768 ", "bytes ",  "and ",
                                  "a ",    "match ",   "length ", "symbol ", "table ", "stream ", "\n",
                                  "zip\t", "entry ",   "header ", "crc ",    "code ",  "block "};
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        switch (kind) {
        case 0: { // text
            const std::string w = words[rng() % std::size(words)];
            out.insert(out.end(), w.begin(), w.end());
            break;
        }
        case 1: { // records with counters and small differences
            const uint32_t v = static_cast<uint32_t>(out.size() / 16) * 2654435761u;
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(v >> (8 * i)));
            out.push_back(static_cast<uint8_t>(rng() % 4));
            break;
        }
        case 2: // noise: stored blocks
            out.push_back(static_cast<uint8_t>(rng()));
            break;
        default: // runs of one byte and short periods
            out.insert(out.end(), 1 + rng() % 300, static_cast<uint8_t>(rng() % 3));
            break;
        }
    }
    out.resize(size);
    return out;
}

void ExpectSameRuns(const std::vector<uint8_t>& data, const TInflateOptions& options = {})
{
    const TInflateRun fast = RunInflate(data, TInflateOptions(options).WithFast(true));
    const TInflateRun plain = RunInflate(data, TInflateOptions(options).WithFast(false));
    EXPECT_EQ(fast.Result, plain.Result);
    EXPECT_EQ(fast.Out.size(), plain.Out.size());
    EXPECT_TRUE(fast.Out == plain.Out);
    EXPECT_EQ(fast.Crc, plain.Crc);
    EXPECT_EQ(fast.Writes, plain.Writes);
    EXPECT_EQ(fast.BitBuffer, plain.BitBuffer);
    EXPECT_EQ(fast.BitCount, plain.BitCount);
    EXPECT_EQ(fast.InputIndex, plain.InputIndex);
    EXPECT_EQ(fast.BytesTaken, plain.BytesTaken);
    EXPECT_EQ(fast.WindowIndex, plain.WindowIndex);
    EXPECT_EQ(fast.EndOfInput, plain.EndOfInput);
}

// The same stream as an archive entry (deflated, or deflate64), extracted by the
// plain decoder, by the fast loops through the window, and straight into memory,
// with the entry's fields true, and false in the ways that make the memory path
// give up.
void ExpectSamePaths(const std::vector<uint8_t>& data, uint16_t method = 8)
{
    fuzzinflate::TEntryShape shape;
    shape.Method = method;
    EXPECT_EQ(fuzzinflate::ComparePaths(data, shape), "");
    shape.After = {0x50, 0x4B, 0x01, 0x02}; // the next header follows closely
    EXPECT_EQ(fuzzinflate::ComparePaths(data, shape), "");
    shape.After.clear();
    shape.LimitShift = -3; // a compressed size a little short
    EXPECT_EQ(fuzzinflate::ComparePaths(data, shape), "");
    shape.LimitShift = -static_cast<int64_t>(data.size() / 2); // half the data: the input runs out
    EXPECT_EQ(fuzzinflate::ComparePaths(data, shape), "");
    shape.LimitShift = 0;
    shape.DeclaredSize = 100; // a declared size that is wrong (unless it is 100)
    EXPECT_EQ(fuzzinflate::ComparePaths(data, shape), "");
    shape.DeclaredSize = -1;
    shape.CrcOfOutput = false;
    EXPECT_EQ(fuzzinflate::ComparePaths(data, shape), "");
}

TEST(InflateFast, SameAsPlainOnZlibStreams)
{
    std::mt19937 rng(42);
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    const size_t sizes[] = {0, 1, 100, 5000, 40000, 70000, 200000};
    for (int kind = 0; kind < 4; ++kind) {
        for (size_t size : sizes) {
            const std::vector<uint8_t> plain = MakeInput(rng, kind, size);
            for (int level : {0, 1, 6, 9}) {
                for (int strategy : strategies) {
                    SCOPED_TRACE("kind " + std::to_string(kind) + ", size " + std::to_string(size) + ", level " +
                                 std::to_string(level) + ", strategy " + std::to_string(strategy));
                    const std::vector<uint8_t> data = ZlibDeflate(plain, level, strategy);
                    ASSERT_FALSE(data.empty());
                    const TInflateRun r = RunInflate(data);
                    ASSERT_EQ(r.Result, ZipOk);
                    ASSERT_TRUE(r.Out == plain);
                    ExpectSameRuns(data);
                    // A data descriptor or the next header follows in an archive.
                    ExpectSameRuns(data, TInflateOptions().WithAfter({0x50, 0x4B, 0x07, 0x08, 1, 2, 3, 4}));
                    if (strategy == Z_DEFAULT_STRATEGY || strategy == Z_FIXED)
                        ExpectSamePaths(data);
                }
            }
        }
    }
}

// Short streams whose archive ends a few bytes after them: the fast loops load
// the input eight bytes at a time and must stay within it (the sanitizer build
// reports a load past the end). The fuzz target found an 8-byte input that did.
TEST(InflateFast, ShortStreamsNearTheEndOfTheArchive)
{
    std::mt19937 rng(7);
    for (size_t size : {1, 19, 40, 90, 300}) {
        const std::vector<uint8_t> plain = MakeInput(rng, 0, size);
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED}) {
            const std::vector<uint8_t> data = ZlibDeflate(plain, 9, strategy);
            for (size_t after = 0; after <= 40; ++after) {
                SCOPED_TRACE("size " + std::to_string(size) + ", " + std::to_string(after) + " bytes after");
                fuzzinflate::TEntryShape shape;
                shape.After.assign(after, 0x50);
                EXPECT_EQ(fuzzinflate::ComparePaths(data, shape), "");
            }
        }
    }
    // the input that the fuzz target found
    const std::vector<uint8_t> found = {0x32, 0x3e, 0x36, 0x30};
    fuzzinflate::TEntryShape shape;
    shape.DeclaredSize = 0x34EF;
    shape.LimitShift = -1;
    shape.After.assign(14, 0x50);
    shape.CrcOfOutput = false;
    EXPECT_EQ(fuzzinflate::ComparePaths(found, shape), "");
}

// The pattern copy of short distances gives what a byte-by-byte copy gives, for
// every distance it serves and lengths around its 8-byte pieces.
TEST(InflateFast, ShortPeriodCopyIsByteCopy)
{
    for (uint32_t distance = 2; distance <= 7; ++distance) {
        for (uint32_t length = 3; length <= 40; ++length) {
            std::vector<uint8_t> expected(64 + 8, 0xEE);
            for (uint32_t i = 0; i < distance; ++i)
                expected[i] = static_cast<uint8_t>(0x31 + i * 7);
            std::vector<uint8_t> got = expected;
            for (uint32_t i = 0; i < length; ++i)
                expected[distance + i] = expected[i];
            CopyShortPeriod(got.data() + distance, got.data() + distance + length, distance);
            SCOPED_TRACE("distance " + std::to_string(distance) + ", length " + std::to_string(length));
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + distance + length, expected.begin()));
        }
    }
}

TEST(InflateFast, SameAsPlainOnMutatedStreams)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int kind = static_cast<int>(rng() % 4);
        const std::vector<uint8_t> plain = MakeInput(rng, kind, 1000 + rng() % 60000);
        std::vector<uint8_t> data = ZlibDeflate(plain, 1 + static_cast<int>(rng() % 9), Z_DEFAULT_STRATEGY);
        ASSERT_FALSE(data.empty());
        const uint32_t edits = 1 + rng() % 4;
        for (uint32_t i = 0; i < edits; ++i) {
            const size_t at = rng() % data.size();
            switch (rng() % 3) {
            case 0:
                data[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                data[at] = static_cast<uint8_t>(rng());
                break;
            default:
                data.resize(at + 1);
                break;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectSameRuns(data);
        ExpectSamePaths(data);
    }
}

// Random streams of valid structure with codes zlib never writes: tiny alphabets,
// lone codes, long codes with sub-tables, incomplete distance codes, distances
// up to 32768 from the first byte on; for deflate64 up to 65536, and the long
// lengths of symbol 285.
std::vector<uint8_t> RandomCodeLengths(std::mt19937& rng, uint32_t count, uint32_t used, uint32_t maxLength,
                                       std::vector<uint32_t> mustUse)
{
    std::vector<uint32_t> leaves{0};
    while (leaves.size() < used) {
        size_t pick = rng() % leaves.size();
        if (leaves[pick] >= maxLength) {
            bool any = false;
            for (size_t i = 0; i < leaves.size(); ++i)
                if (leaves[i] < maxLength) {
                    pick = i;
                    any = true;
                }
            if (!any)
                break;
        }
        ++leaves[pick];
        leaves.push_back(leaves[pick]);
    }
    std::vector<uint32_t> symbols = mustUse;
    while (symbols.size() < leaves.size()) {
        const uint32_t v = rng() % count;
        if (std::find(symbols.begin(), symbols.end(), v) == symbols.end())
            symbols.push_back(v);
    }
    std::vector<uint8_t> lengths(count, 0);
    for (size_t i = 0; i < leaves.size(); ++i)
        lengths[symbols[i]] = static_cast<uint8_t>(leaves[i]);
    return lengths;
}

std::vector<uint8_t> RandomStream(std::mt19937& rng, bool deflate64)
{
    const uint32_t distSymbols = deflate64 ? 32 : 30;
    ziptest::TDeflateWriter w;
    const int blocks = 1 + static_cast<int>(rng() % 4);
    for (int b = 0; b < blocks; ++b) {
        const bool final = b == blocks - 1;
        const uint32_t type = rng() % 6;
        if (type == 0) {
            std::vector<uint8_t> bytes(rng() % 9000);
            for (uint8_t& x : bytes)
                x = static_cast<uint8_t>(rng());
            w.StoredBlock(final, bytes);
            continue;
        }
        std::vector<uint8_t> lit, dist;
        if (type == 1) {
            w.FixedBlock(final);
            lit = ziptest::FixedLitLengths();
            lit.resize(286);
            dist.assign(distSymbols, 5);
        } else {
            // A literal/length code over 258..286 symbols with the end of block and
            // at least one length symbol, and a distance code of any shape.
            const uint32_t litCount = 258 + rng() % 29;
            const uint32_t used = 2 + rng() % (type == 2 ? 6 : litCount - 1);
            lit = RandomCodeLengths(rng, litCount, used, 1 + rng() % 15,
                                    {256, static_cast<uint32_t>(257 + rng() % (litCount - 257))});
            const uint32_t distCount = 1 + rng() % distSymbols;
            const uint32_t distShape = rng() % 4;
            if (distShape == 0) {
                dist.assign(distCount, 0);
                dist[rng() % distCount] = 1; // a lone one-bit code
            } else {
                dist = RandomCodeLengths(rng, distCount, 1 + rng() % distCount, 1 + rng() % 15, {});
                if (distShape == 1)
                    for (uint8_t& l : dist)
                        if (l && rng() % 3 == 0)
                            l = 0; // incomplete
            }
            w.DynamicBlock(final, lit, dist);
        }
        std::vector<uint32_t> literals, lengths, distances;
        for (uint32_t v = 0; v < lit.size(); ++v)
            if (lit[v] && v < 256)
                literals.push_back(v);
            else if (lit[v] && v > 256 && v < 286)
                lengths.push_back(v);
        for (uint32_t v = 0; v < dist.size() && v < distSymbols; ++v)
            if (dist[v])
                distances.push_back(v);
        const uint32_t symbols = rng() % 3000;
        for (uint32_t i = 0; i < symbols; ++i) {
            if (!literals.empty() && (lengths.empty() || distances.empty() || rng() % 3 != 0)) {
                w.Literal(static_cast<uint8_t>(literals[rng() % literals.size()]));
            } else if (!lengths.empty() && !distances.empty()) {
                // A length symbol with any extra bits, a distance symbol likewise.
                const uint32_t ls = lengths[rng() % lengths.size()];
                w.Symbol(ls);
                const uint32_t lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
                w.Bits(rng(), deflate64 && ls == 285 ? 16 : lengthExtra[ls - 257]);
                const uint32_t ds = distances[rng() % distances.size()];
                w.DistSymbol(ds);
                w.Bits(rng(), ds < 4 ? 0 : ds / 2 - 1);
            }
        }
        w.EndOfBlock();
    }
    return w.Bytes();
}

TEST(InflateFast, SameAsPlainOnRandomCodes)
{
    for (bool deflate64 : {false, true}) {
        std::mt19937 rng(99);
        const auto options = TInflateOptions().WithDeflate64(deflate64);
        const uint16_t method = deflate64 ? 9 : 8;
        for (int round = 0; round < 400; ++round) {
            const std::vector<uint8_t> data = RandomStream(rng, deflate64);
            SCOPED_TRACE("round " + std::to_string(round) + (deflate64 ? " of deflate64" : ""));
            // In an archive a header follows the data: the last symbols' lookups may reach into it.
            const TInflateRun r = RunInflate(data, TInflateOptions(options).WithAfter({0x50, 0x4B, 0x01, 0x02}));
            EXPECT_EQ(r.Result, ZipOk);
            ExpectSameRuns(data, options);
            // The same stream cut short, and with a flipped bit.
            std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<long>(rng() % (data.size() + 1)));
            ExpectSameRuns(cut, options);
            std::vector<uint8_t> flipped = data;
            flipped[rng() % flipped.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
            ExpectSameRuns(flipped, options);
            if (round % 4 == 0) {
                ExpectSamePaths(data, method);
                ExpectSamePaths(cut, method);
                ExpectSamePaths(flipped, method);
            }
        }
    }
}

} // namespace
