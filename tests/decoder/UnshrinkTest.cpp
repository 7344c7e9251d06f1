// Unshrink (method 1): hand-built code streams for the escapes, the code table,
// partial clearing and the 767-byte output buffer; archives from the test shrink
// writer checked against Info-ZIP and 7-Zip.
#include "BitWriter.h"
#include "DecoderState.h"
#include "KeelUnzip.h"
#include "LegacySupport.h"
#include "ShrinkWriter.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ziptest;

namespace {

// Items of a hand-built code stream: a code (sent at the current size), or an
// escape 256 followed by a sub-code.
constexpr uint32_t EscapeFlag = 0x10000;
constexpr uint32_t Esc(uint32_t sub)
{
    return EscapeFlag | sub;
}
constexpr uint32_t Widen = Esc(1);
constexpr uint32_t Clear = Esc(2);

std::vector<uint8_t> PackCodes(const std::vector<uint32_t>& items)
{
    TBitWriter bits;
    uint32_t size = 9;
    for (uint32_t item : items) {
        if (item & EscapeFlag) {
            bits.Bits(256, size);
            bits.Bits(item & 0xFFFF, size);
            if ((item & 0xFFFF) == 1 && size < 16)
                ++size;
        } else {
            bits.Bits(item, size);
        }
    }
    return bits.Bytes();
}

struct TUnshrinkRun {
    int32_t Rc = 0;
    std::vector<uint8_t> Out;
    std::vector<int32_t> Writes;
    uint32_t Crc = 0; // the CRC-32 of the bytes handed to the output
};

// Runs the decompressor as ZipExtractEntry would: the data are the whole input
// stream, the work area is zeroed.
TUnshrinkRun RunUnshrink(const std::vector<uint8_t>& data, int64_t compressedLimit = -1, int64_t capacity = INT64_MAX)
{
    keel::TMemoryStream in(data);
    TWriteLog out(capacity);
    auto s = std::make_unique<TDecoderState>();
    const auto work = std::make_unique<uint8_t[]>(UnshrinkWorkAreaSize);
    s->InputStream = &in;
    s->OutputStream = &out;
    s->CompressedLimit =
        static_cast<int32_t>(compressedLimit < 0 ? static_cast<int64_t>(data.size()) : compressedLimit);
    s->Window = work.get();
    TUnshrinkRun run;
    run.Rc = Unshrink(*s);
    run.Out = out.Bytes();
    run.Writes = out.Writes;
    run.Crc = ~s->Crc;
    return run;
}

std::string Text(const std::vector<uint8_t>& v)
{
    return {v.begin(), v.end()};
}

// ---- code streams

struct TCodeCase {
    const char* What;
    std::vector<uint32_t> Items;
    int32_t Rc;
    std::string Out; // bytes written (a failed run writes nothing of its last 767-byte block)
};

std::vector<uint32_t> WithFreeCodeAsPrefix()
{
    std::vector<uint32_t> items = {'a', 'b', 300, 'c', Clear};
    items.insert(items.end(), 44, 'q');
    items.insert(items.end(), {'y', 301});
    return items;
}

TEST(Unshrink, CodeStreams)
{
    const TCodeCase cases[] = {
        {"one byte: one 9-bit code in 2 bytes", {'A'}, ZipOk, "A"},
        {"literals", {'s', 'h', 'r', 'u', 'n', 'k'}, ZipOk, "shrunk"},
        {"a defined code", {'a', 'b', 257}, ZipOk, "abab"},
        {"a code equal to FreeHead: the previous string and its first byte", {'a', 257}, ZipOk, "aaa"},
        {"codes being defined, one after the other", {'a', 257, 258}, ZipOk, "aaaaaa"},
        {"strings built on strings", {'a', 'b', 257, 259, 260}, ZipOk, "abababaabaa"},
        {"four widenings reach 13 bits", {'x', Widen, Widen, Widen, Widen, 'y', 257}, ZipOk, "xyxy"},
        {"a code after one widening is 10 bits", {'x', Widen, 'y', 257, 258}, ZipOk, "xyxyyx"},
        {"a fifth widening", {'x', Widen, Widen, Widen, Widen, Widen, 'y'}, ZipErrData, ""},
        {"escape sub-code 0", {'x', Esc(0), 'y'}, ZipErrData, ""},
        {"escape sub-code 3", {'x', Esc(3), 'y'}, ZipErrData, ""},
        {"escape sub-code 511", {'x', Esc(511), 'y'}, ZipErrData, ""},
        {"an escape right after an escape is a sub-code", {'x', Esc(256), 'y'}, ZipErrData, ""},
        {"a partial clear at the start changes nothing", {'a', Clear, 'b', 257}, ZipOk, "abab"},
        {"two partial clears in a row", {'a', 'b', Clear, Clear, 'c', 257}, ZipOk, "abcbc"},
        // 257 ab, 258 ba, 259 abb, 260 bac: the clear keeps the prefixes 257 and 258
        // and frees the leaves 259 and 260, which 'd', 259 and 260 then redefine in
        // that order (259 cd, 260 dc, 261 cdd); code 261 follows in the old list.
        {"a partial clear frees the leaves only",
         {'a', 'b', 257, 258, 'c', Clear, 'd', 259, 260, 261, 257, 258},
         ZipOk,
         "ababbacdcddccddabba"},
        // 257 ab, 258 ba; the clear frees both while 257 is the previous code, so
        // the next code defines 257 as its own prefix: a walk that never ends.
        {"a prefix chain that loops", {'a', 'b', 257, Clear, 'c', 257}, ZipErrData, ""},
        // 300, undefined, spells "bb" and becomes the previous code, so 259 is
        // defined on the free code 300. The clear frees 257..259 and clears bit 15 of
        // the link that 300 holds (as a prefix named by an examined code): once the
        // 44 'q' have defined 257..300, the next free code is past 8192 and the table
        // counts as full, so 'y' defines nothing and 301 spells "yy", not "qy".
        {"a clear breaks the link of a free code named as a prefix", WithFreeCodeAsPrefix(), ZipOk,
         "abbbc" + std::string(44, 'q') + "yyy"},
    };
    for (const TCodeCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TUnshrinkRun run = RunUnshrink(PackCodes(c.Items));
        EXPECT_EQ(run.Rc, c.Rc);
        EXPECT_EQ(Text(run.Out), c.Out);
    }
}

// The bit budget (compressed size x 8 - 9 after the first code) decides how many
// codes are read; bits after it are never looked at.
TEST(Unshrink, BitBudget)
{
    struct TCase {
        const char* What;
        std::vector<uint8_t> Data;
        int64_t Limit;
        int32_t Rc;
        std::string Out;
        bool OutIsPrefix = false; // more bytes may follow (decoded from filler)
    };
    std::vector<uint8_t> padded = PackCodes({'A', 'B'});               // 18 bits in 3 bytes
    padded.back() |= 0xFC;                                             // padding bits all ones
    const std::vector<uint8_t> five = PackCodes({'a', 'b', 'c', 'd'}); // 36 bits in 5 bytes
    const TCase cases[] = {
        {"one byte in 2 bytes: budget 7, no second code", PackCodes({'A'}), 2, ZipOk, "A"},
        {"padding of fewer bits than a code is never read", padded, 3, ZipOk, "AB"},
        {"codes past the compressed size are not read", five, 3, ZipOk, "ab"},
        {"4 bytes hold three 9-bit codes", five, 4, ZipOk, "abc"},
        {"an empty entry writes nothing", {}, 0, ZipOk, ""},
        {"one byte holds no whole code", {0x41}, 1, ZipOk, ""},
        // the codes are followed by filler: the run stops after the first code read from it
        {"input that ends long before the compressed size", five, 0x7FFFFFF0, ZipErrInput, "abcd", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TUnshrinkRun run = RunUnshrink(c.Data, c.Limit);
        EXPECT_EQ(run.Rc, c.Rc);
        const std::string out = Text(run.Out);
        EXPECT_EQ(c.OutIsPrefix ? out.substr(0, c.Out.size()) : out, c.Out);
    }
}

// Output leaves in blocks of 767 bytes and all of it is folded into the CRC.
TEST(Unshrink, OutputBlocks)
{
    struct TCase {
        const char* What;
        size_t Bytes;
        int64_t Capacity;
        int32_t Rc;
        std::vector<int32_t> Writes;
    };
    const TCase cases[] = {
        {"766 bytes: one final write", 766, INT64_MAX, ZipOk, {766}},
        {"767 bytes: one full block, no empty final write", 767, INT64_MAX, ZipOk, {767}},
        {"2 x 767 bytes", 2 * 767, INT64_MAX, ZipOk, {767, 767}},
        {"768 bytes", 768, INT64_MAX, ZipOk, {767, 1}},
        {"a short write of a full block stops at once", 2000, 700, ZipErrWrite, {767}},
        {"a short final write", 800, 790, ZipErrWrite, {767, 33}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<uint32_t> codes;
        std::vector<uint8_t> plain;
        for (size_t i = 0; i < c.Bytes; ++i) { // literals only: no code is longer than a byte
            codes.push_back('A' + i % 26);
            plain.push_back(static_cast<uint8_t>('A' + i % 26));
        }
        const TUnshrinkRun run = RunUnshrink(PackCodes(codes), -1, c.Capacity);
        EXPECT_EQ(run.Rc, c.Rc);
        EXPECT_EQ(run.Writes, c.Writes);
        size_t handed = 0;
        for (int32_t w : c.Writes)
            handed += static_cast<size_t>(w);
        EXPECT_EQ(run.Crc, Crc32(plain.data(), static_cast<int32_t>(handed)));
    }
}

// Strings of every length up to 25 bytes, at every position of the block, fill
// each block to its last byte.
TEST(Unshrink, StringsFillBlocks)
{
    std::vector<uint8_t> plain;
    for (uint32_t round = 0; round < 40; ++round)
        for (uint32_t n = 1; n <= 25; ++n)
            for (uint32_t i = 0; i < n; ++i)
                plain.push_back(static_cast<uint8_t>('a' + (i + round) % 7));
    const TUnshrinkRun run = RunUnshrink(Shrink(plain));
    EXPECT_EQ(run.Rc, ZipOk);
    EXPECT_TRUE(run.Out == plain);
    ASSERT_FALSE(run.Writes.empty());
    for (size_t i = 0; i + 1 < run.Writes.size(); ++i)
        EXPECT_EQ(run.Writes[i], 767) << i;
    EXPECT_EQ(run.Writes.back(), static_cast<int32_t>((plain.size() - 1) % 767 + 1));
}

// A string that crosses a block boundary leaves through the buffer in order.
TEST(Unshrink, LongStringsCrossBlocks)
{
    // a, 257 aa, 258 aaa, ... : code k spells k - 255 bytes of 'a'
    std::vector<uint32_t> codes = {'a'};
    std::string expected = "a";
    for (uint32_t k = 257; k < 257 + 120; ++k) {
        codes.push_back(k);
        expected += std::string(k - 255, 'a');
    }
    const TUnshrinkRun run = RunUnshrink(PackCodes(codes));
    EXPECT_EQ(run.Rc, ZipOk);
    EXPECT_EQ(Text(run.Out), expected);
}

// ---- through ZipExtractEntry

TEntryLayout ShrunkEntry(const std::vector<uint8_t>& plain, const TShrinkOptions& options = {})
{
    TEntryLayout e;
    e.Name = "shrunk.bin";
    e.Method = 1;
    e.Plain = plain;
    e.Data = Shrink(plain, options);
    return e;
}

int32_t ExtractFirst(const std::vector<uint8_t>& archive, std::vector<uint8_t>& out)
{
    keel::TMemoryStream in(archive);
    keel::TMemoryStream sink;
    const int32_t rc = ZipExtractEntry(&in, &sink);
    out = sink.Vector();
    return rc;
}

TEST(Unshrink, Extraction)
{
    const std::vector<uint8_t> plain = TextInput(5000);
    std::vector<uint8_t> out;

    EXPECT_EQ(ExtractFirst(TZipBuilder().Add(ShrunkEntry(plain)).Build(), out), ZipOk);
    EXPECT_EQ(out, plain);

    TEntryLayout deferred = ShrunkEntry(plain); // sizes after the data: no bit budget
    deferred.Flags = 1 << 3;
    deferred.SizesInLocalHeader = false;
    deferred.Descriptor = true;
    EXPECT_EQ(ExtractFirst(TZipBuilder().Add(deferred).Build(), out), ZipErrMethod);
    EXPECT_TRUE(out.empty());

    TEntryLayout damaged = ShrunkEntry(plain);
    damaged.Data[damaged.Data.size() / 2] ^= 0x10;
    EXPECT_EQ(ExtractFirst(TZipBuilder().Add(damaged).Build(), out), ZipErrCrc);

    EXPECT_EQ(ExtractFirst(TZipBuilder().Add(ShrunkEntry({})).Build(), out), ZipOk);
    EXPECT_TRUE(out.empty());
}

// The table fills up (every code to 8192 defined) when the writer never clears it;
// later strings use the codes it holds.
TEST(Unshrink, FullTableWithoutClearing)
{
    const std::vector<uint8_t> plain = BinaryInput(150000);
    TShrinkOptions options;
    options.ClearWhenFull = false;
    options.LastCode = 8192;
    std::vector<uint8_t> out;
    EXPECT_EQ(ExtractFirst(TZipBuilder().Add(ShrunkEntry(plain, options)).Build(), out), ZipOk);
    EXPECT_EQ(out, plain);
}

// Partial clears of a full table to 8192: the freed codes are reused in ascending
// order and the table is full again after the last of them.
TEST(Unshrink, ClearsOfATableFullTo8192)
{
    const std::vector<uint8_t> plain = RandomInput(120000);
    TShrinkOptions options;
    options.LastCode = 8192;
    std::vector<uint8_t> out;
    EXPECT_EQ(ExtractFirst(TZipBuilder().Add(ShrunkEntry(plain, options)).Build(), out), ZipOk);
    EXPECT_EQ(out, plain);
}

// Every proper prefix of a good stream: a result code, never a crash.
TEST(Unshrink, Truncations)
{
    const std::vector<uint8_t> plain = TextInput(3000);
    const std::vector<uint8_t> data = Shrink(plain, {.ClearEvery = 200});
    for (size_t n = 0; n < data.size(); n += 7) {
        const std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
        const TUnshrinkRun run = RunUnshrink(cut);
        EXPECT_TRUE(run.Rc == ZipOk || run.Rc == ZipErrData) << n;
        EXPECT_NE(run.Crc, Crc32(plain.data(), static_cast<int32_t>(plain.size()))) << n;
    }
}

// ---- against Info-ZIP and 7-Zip

struct TPeerCase {
    const char* What;
    std::vector<uint8_t> Plain;
    TShrinkOptions Options;
};

TEST(Unshrink, AgreesWithInfoZipAnd7Zip)
{
    const bool haveUnzip = HaveTool("unzip");
    const bool have7z = HaveTool("7z");
    if (!haveUnzip || !have7z)
        GTEST_SKIP() << "unzip or 7z is not installed";

    const TPeerCase cases[] = {
        {"text", TextInput(60000), {}},
        {"binary", BinaryInput(60000), {}},
        {"all zero", std::vector<uint8_t>(100000, 0), {}},
        {"random: 13-bit codes, the table fills and is cleared often", RandomInput(150000), {}},
        {"empty", {}, {}},
        {"one byte", {'Q'}, {}},
        {"13-bit codes from the start", TextInput(20000), {.StartWide = true}},
        {"text: many partial clears of a table not yet full", TextInput(120000, 5), {.ClearEvery = 700}},
        {"binary: partial clears and full tables", BinaryInput(300000, 9), {.ClearEvery = 3000}},
    };
    TZipBuilder archive;
    std::vector<TPeerEntry> entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        TEntryLayout e = ShrunkEntry(cases[i].Plain, cases[i].Options);
        e.Name = "entry" + std::to_string(i) + ".bin";
        archive.Add(e);
        entries.push_back({cases[i].What, &cases[i].Plain});
    }
    ExpectPeersAgree("shrunk.zip", archive.Build(), entries);
}

} // namespace
