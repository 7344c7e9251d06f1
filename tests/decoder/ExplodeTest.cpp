// Explode (method 6): code-length lists, the four variants, match lengths and
// distances at their limits, the window, and archives from the test implode
// writer checked against Info-ZIP and 7-Zip.
#include "DecoderState.h"
#include "ImplodeWriter.h"
#include "KeelUnzip.h"
#include "LegacySupport.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace ziptest;

namespace {

constexpr TImplodeOptions Lit8{true, true};
constexpr TImplodeOptions Lit4{true, false};
constexpr TImplodeOptions NoLit8{false, true};
constexpr TImplodeOptions NoLit4{false, false};
constexpr TImplodeOptions Variants[] = {Lit8, Lit4, NoLit8, NoLit4};

std::string VariantName(const TImplodeOptions& o)
{
    return std::string(o.LiteralCode ? "literal code, " : "raw literals, ") + (o.LargeWindow ? "8 KiB" : "4 KiB");
}

struct TExplodeRun {
    int32_t Rc = 0;
    std::vector<uint8_t> Out;
    std::vector<int32_t> Writes;
    uint32_t Crc = 0; // the CRC-32 of the bytes handed to the output
};

// Runs the decompressor as ZipExtractEntry would: the data are the whole input
// stream, the window is zeroed.
TExplodeRun RunExplode(const std::vector<uint8_t>& data, uint16_t flags, int64_t uncompressedSize,
                       int64_t compressedLimit = -1, int64_t capacity = INT64_MAX)
{
    // an archive always has more bytes after an entry's data (at least its directory),
    // which the bit reader may take while looking ahead
    std::vector<uint8_t> stream = data;
    stream.insert(stream.end(), 8, 0);
    keel::TMemoryStream in(stream);
    TWriteLog out(capacity);
    auto s = std::make_unique<TDecoderState>();
    const auto window = std::make_unique<uint8_t[]>(WindowSize);
    s->InputStream = &in;
    s->OutputStream = &out;
    s->CompressedLimit = compressedLimit < 0 ? static_cast<int32_t>(data.size()) : compressedLimit;
    s->UncompressedSize = uncompressedSize;
    s->EntryFlags = flags;
    s->Window = window.get();
    TExplodeRun run;
    run.Rc = Explode(*s);
    run.Out = out.Bytes();
    run.Writes = out.Writes;
    run.Crc = ~s->Crc;
    return run;
}

TImplodeItem Lit(uint8_t b)
{
    return {0, 0, b};
}

TImplodeItem Match(uint32_t length, uint32_t distance)
{
    return {length, distance, 0};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Repeat(uint8_t b, size_t n)
{
    return std::vector<uint8_t>(n, b);
}

// ---- items at the limits of lengths and distances

struct TItemCase {
    const char* What;
    TImplodeOptions Options;
    std::vector<TImplodeItem> Items;
    int32_t UncompressedSize;
    std::vector<uint8_t> Out;
};

TEST(Explode, MatchesAtTheirLimits)
{
    // 8191 bytes 'q', a 'z', then 5 bytes from 8192 back: the first five 'q'
    std::vector<TImplodeItem> FarBack = {Lit('q'), Match(320, 1)};
    FarBack.insert(FarBack.end(), 24, Match(321, 1));
    FarBack.insert(FarBack.end(), {Match(166, 1), Lit('z'), Match(5, 8192)});

    const TItemCase cases[] = {
        {"shortest match without a literal code: 2", NoLit8, {Lit('a'), Lit('b'), Match(2, 2)}, 4, Bytes("abab")},
        {"shortest match with a literal code: 3", Lit8, {Lit('a'), Lit('b'), Match(3, 2)}, 5, Bytes("ababa")},
        {"length symbol 63 with byte 255: 320 without a literal code",
         NoLit8,
         {Lit('x'), Match(320, 1)},
         321,
         Repeat('x', 321)},
        {"length symbol 63 with byte 255: 321 with a literal code",
         Lit4,
         {Lit('x'), Match(321, 1)},
         322,
         Repeat('x', 322)},
        {"distance 8192 from position 1 reads zeros",
         Lit8,
         {Lit('a'), Match(10, 8192)},
         11,
         Concat({Bytes("a"), Repeat(0, 10)})},
        {"distance 4096 from position 1 reads zeros",
         NoLit4,
         {Lit('a'), Match(10, 4096)},
         11,
         Concat({Bytes("a"), Repeat(0, 10)})},
        {"a match that starts before the output and runs into it",
         NoLit8,
         {Lit('a'), Lit('b'), Lit('c'), Match(6, 5)},
         9,
         Concat({Bytes("abc"), Repeat(0, 2), Bytes("abc"), Repeat(0, 1)})},
        {"the largest distance reaches the first byte", Lit8, FarBack, 8197,
         Concat({Repeat('q', 8191), Bytes("z"), Repeat('q', 5)})},
        {"a match longer than the bytes that remain is written in full",
         NoLit4,
         {Lit('a'), Match(40, 1), Lit('b')},
         5,
         Repeat('a', 41)},
        {"decoding stops once the size is reached", Lit8, {Lit('a'), Lit('b'), Lit('c')}, 2, Bytes("ab")},
        {"an empty entry reads the lists and writes nothing", Lit8, {Lit('a')}, 0, {}},
    };
    for (const TItemCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TExplodeRun run =
            RunExplode(ImplodeItems(c.Items, c.Options), ImplodeFlags(c.Options), c.UncompressedSize);
        EXPECT_EQ(run.Rc, ZipOk);
        EXPECT_EQ(run.Out, c.Out);
    }
}

// The bytes that a list of items spells, one byte at a time: a match reaching
// before the first byte reads zeros there.
std::vector<uint8_t> Expand(const std::vector<TImplodeItem>& items)
{
    std::vector<uint8_t> out;
    for (const TImplodeItem& item : items) {
        if (item.Length == 0)
            out.push_back(item.Literal);
        for (uint32_t i = 0; i < item.Length; ++i)
            out.push_back(item.Distance > out.size() ? 0 : out[out.size() - item.Distance]);
    }
    return out;
}

// Matches are copied a word at a time where they can be: each pairing of a short
// distance (the repeating patterns) or a longer one with a length below, at and
// past a word, and matches that cross the window's end or take their bytes from
// the other side of it; all against a copy made byte by byte.
TEST(Explode, MatchCopies)
{
    std::vector<TImplodeItem> patterns;
    for (uint8_t b = 'a'; b <= 'q'; ++b)
        patterns.push_back(Lit(b));
    for (uint32_t distance = 1; distance <= 17; ++distance)
        for (uint32_t length : {3u, 7u, 8u, 9u, 15u, 16u, 17u, 40u, 320u}) {
            patterns.push_back(Match(length, distance));
            patterns.push_back(Lit(static_cast<uint8_t>('A' + distance))); // a new pattern for the next match
        }

    std::vector<TImplodeItem> windows; // about three windows of output: matches meet the window's end
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % n;
    };
    for (size_t produced = 0; produced < 100000;) {
        if (next(4) == 0) {
            windows.push_back(Lit(static_cast<uint8_t>(next(256))));
            ++produced;
        } else {
            const uint32_t length = 3 + next(next(8) == 0 ? 318 : 30);
            windows.push_back(Match(length, 1 + next(next(2) ? 4096 : 24))); // within both dictionaries
            produced += length;
        }
    }

    const struct {
        const char* What;
        const std::vector<TImplodeItem>& Items;
    } cases[] = {{"every short distance with lengths around a word", patterns},
                 {"matches through three windows", windows}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> expected = Expand(c.Items);
        for (const TImplodeOptions& o : {Lit8, NoLit4}) {
            SCOPED_TRACE(std::string(c.What) + ", " + VariantName(o));
            const TExplodeRun run =
                RunExplode(ImplodeItems(c.Items, o), ImplodeFlags(o), static_cast<int32_t>(expected.size()));
            EXPECT_EQ(run.Rc, ZipOk);
            EXPECT_TRUE(run.Out == expected);
        }
    }
}

// ---- code-length lists

// A list for `count` symbols: the count byte, then the given run bytes.
std::vector<uint8_t> List(std::vector<uint8_t> runs)
{
    runs.insert(runs.begin(), static_cast<uint8_t>(runs.size() - 1));
    return runs;
}

const std::vector<uint8_t> Six64 = List({0xF5, 0xF5, 0xF5, 0xF5}); // 64 symbols of length 6: complete

TEST(Explode, CodeLengthLists)
{
    struct TCase {
        const char* What;
        uint16_t Flags;
        std::vector<uint8_t> Data;
        int32_t Rc;
    };
    const uint16_t noLit8 = ImplodeFlags(NoLit8);
    const uint16_t lit8 = ImplodeFlags(Lit8);
    std::vector<uint8_t> sixteenOnes; // 16 bytes of 0xF0: 256 symbols of length 1
    for (int i = 0; i < 16; ++i)
        sixteenOnes.push_back(0xF0);
    // 256 literal lengths of 8 (complete), in 16 runs of 16
    std::vector<uint8_t> eights(16, 0xF7);
    const TCase cases[] = {
        {"complete codes, empty entry", noLit8, Concat({Six64, Six64}), ZipOk},
        {"literal list of 16 x 0xF0: over-subscribed", lit8, Concat({List(sixteenOnes), Six64, Six64}), ZipErrData},
        {"length list covering 63 symbols", noLit8, Concat({List({0xF5, 0xF5, 0xF5, 0xE5}), Six64}), ZipErrData},
        {"length list covering 65 symbols", noLit8, Concat({List({0xF5, 0xF5, 0xF5, 0xF5, 0x05}), Six64}), ZipErrData},
        {"distance list running past 64 symbols", noLit8, Concat({Six64, List({0xF5, 0xF5, 0xF5, 0xE5, 0x15})}),
         ZipErrData},
        {"incomplete length code: 64 symbols of length 7", noLit8, Concat({List({0xF6, 0xF6, 0xF6, 0xF6}), Six64}),
         ZipErrData},
        {"incomplete distance code", noLit8, Concat({Six64, List({0xF5, 0xF5, 0xF5, 0xE5, 0x06})}), ZipErrData},
        {"over-subscribed distance code: 2 of length 1, 62 of 6", noLit8,
         Concat({Six64, List({0x10, 0xF5, 0xF5, 0xF5, 0xD5})}), ZipErrData},
        {"complete literal code of 256 x 8", lit8, Concat({List(eights), Six64, Six64}), ZipOk},
        {"lengths 1 to 16: 1, 2, ..., 15, 16, 16 and 47 more", noLit8,
         Concat({List({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x1F,
                       0xFF, 0xFF, 0xEF}),
                 Six64}),
         ZipErrData}, // over-subscribed: the 47 extra codes of length 16 do not fit
        {"distance list of 32 symbols", noLit8, Concat({Six64, List({0xF5, 0xF5})}), ZipErrData},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TExplodeRun run = RunExplode(c.Data, c.Flags, 0);
        EXPECT_EQ(run.Rc, c.Rc);
        EXPECT_TRUE(run.Out.empty());
    }
    // The same lists with bytes to produce: a bad list still ends the run first.
    EXPECT_EQ(RunExplode(Concat({List(sixteenOnes), Six64, Six64}), lit8, 100).Rc, ZipErrData);
}

// Codes much longer than the lookup widths resolve through sub-tables, with the
// distance table 7 bits wide up to a compressed size of 200000 and 8 bits above.
TEST(Explode, DeepCodesAndDistanceWidths)
{
    // Symbol counts in a Fibonacci series give the deepest codes.
    std::vector<TImplodeItem> items = {Lit('a'), Lit('b'), Lit('c'), Lit('d')};
    std::vector<uint8_t> expected = Bytes("abcd");
    std::vector<uint64_t> distCounts(64);
    uint64_t a = 1, b = 1;
    for (uint32_t sym = 0; sym < 20; ++sym, std::tie(a, b) = std::pair(b, a + b)) {
        const uint32_t distance = (sym << 7) + 1 + sym % 100; // high part sym, some low bits
        distCounts[sym] = a;
        for (uint64_t k = 0; k < a; ++k) {
            items.push_back(Match(3 + sym, distance));
            for (uint32_t j = 0; j < 3 + sym; ++j)
                expected.push_back(distance > expected.size() ? 0 : expected[expected.size() - distance]);
        }
    }
    const std::vector<uint8_t> lengths = ImplodeCodeLengths(distCounts);
    ASSERT_GE(*std::max_element(lengths.begin(), lengths.end()), 12); // well past both widths

    const std::vector<uint8_t> data = ImplodeItems(items, Lit8);
    for (int32_t limit : {static_cast<int32_t>(data.size()), 200000, 200001}) {
        SCOPED_TRACE(limit);
        const TExplodeRun run = RunExplode(data, ImplodeFlags(Lit8), static_cast<int32_t>(expected.size()), limit);
        EXPECT_EQ(run.Rc, ZipOk);
        EXPECT_EQ(run.Out, expected);
    }
}

// Output leaves Window in blocks of 32768; a short write stops the run.
TEST(Explode, WindowFlushes)
{
    const std::vector<uint8_t> plain = TextInput(70000);
    const std::vector<uint8_t> data = Implode(plain, NoLit8);
    const uint16_t flags = ImplodeFlags(NoLit8);
    const auto size = static_cast<int32_t>(plain.size());
    struct TCase {
        const char* What;
        int64_t Capacity;
        int32_t Rc;
        std::vector<int32_t> Writes;
    };
    const TCase cases[] = {
        {"two full windows and the rest", INT64_MAX, ZipOk, {32768, 32768, 4464}},
        {"a short write of the first window", 30000, ZipErrWrite, {32768}},
        {"a short final write", 69000, ZipErrWrite, {32768, 32768, 4464}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TExplodeRun run = RunExplode(data, flags, size, -1, c.Capacity);
        EXPECT_EQ(run.Rc, c.Rc);
        // every match is copied whole, so the last one may run past the size
        ASSERT_GE(run.Writes.size(), 1u);
        EXPECT_EQ(run.Writes, c.Writes);
        size_t handed = 0;
        for (int32_t w : run.Writes)
            handed += static_cast<size_t>(w);
        EXPECT_EQ(run.Crc, Crc32(plain.data(), static_cast<int32_t>(handed)));
    }
}

// The input runs out: the run ends with ZipErrInput after the window is flushed.
TEST(Explode, InputRunsOut)
{
    const std::vector<uint8_t> plain = TextInput(20000);
    for (const TImplodeOptions& o : Variants) {
        SCOPED_TRACE(VariantName(o));
        const std::vector<uint8_t> data = Implode(plain, o);
        // sizes that follow the data: decoding goes on until the input is exhausted
        TExplodeRun run = RunExplode(data, ImplodeFlags(o), SizeUnknown, SizeUnknown);
        EXPECT_EQ(run.Rc, ZipErrInput);
        ASSERT_GE(run.Out.size(), plain.size());
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), run.Out.begin()));
        // every proper prefix of the data: a result code, never a crash or a full output
        for (size_t n = 0; n < data.size(); n += 97) {
            const std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<ptrdiff_t>(n));
            run = RunExplode(cut, ImplodeFlags(o), static_cast<int32_t>(plain.size()));
            EXPECT_TRUE(run.Rc == ZipErrInput || run.Rc == ZipErrData) << n;
        }
    }
}

// ---- through ZipExtractEntry

TEntryLayout ImplodedEntry(const std::vector<uint8_t>& plain, const TImplodeOptions& options, std::string name)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Method = 6;
    e.Flags = ImplodeFlags(options);
    e.Plain = plain;
    e.Data = Implode(plain, options);
    return e;
}

TEST(Explode, Extraction)
{
    const std::vector<uint8_t> plain = BinaryInput(40000);
    for (const TImplodeOptions& o : Variants) {
        SCOPED_TRACE(VariantName(o));
        std::vector<uint8_t> zip = TZipBuilder().Add(ImplodedEntry(plain, o, "a.bin")).Build();
        keel::TMemoryStream in(zip);
        keel::TMemoryStream out;
        EXPECT_EQ(ZipExtractEntry(&in, &out), ZipOk);
        EXPECT_EQ(out.Vector(), plain);

        zip[LocalHeaderLen + 5 + 2000] ^= 0x21; // damage the bit stream
        keel::TMemoryStream in2(zip);
        keel::TMemoryStream out2;
        // a damaged stream may also run on past the declared size (a final match)
        const int32_t rc = ZipExtractEntry(&in2, &out2);
        EXPECT_TRUE(rc == ZipErrCrc || rc == ZipErrOverrun) << rc;
        EXPECT_LE(out2.Vector().size(), plain.size());
    }

    // sizes after the data: decoding runs to the end of the input and gives ZipErrInput
    // (or ZipErrCrc when the bytes produced do not match the CRC that follows them)
    TEntryLayout deferred = ImplodedEntry(plain, Lit8, "d.bin");
    deferred.Flags |= 1 << 3;
    deferred.SizesInLocalHeader = false;
    deferred.Descriptor = true;
    const std::vector<uint8_t> zip = TZipBuilder().Add(deferred).Build();
    keel::TMemoryStream in(zip);
    keel::TMemoryStream out;
    const int32_t rc = ZipExtractEntry(&in, &out);
    EXPECT_TRUE(rc == ZipErrInput || rc == ZipErrCrc) << rc;
}

// ---- against Info-ZIP and 7-Zip

TEST(Explode, AgreesWithInfoZipAnd7Zip)
{
    if (!HaveTool("unzip") || !HaveTool("7z"))
        GTEST_SKIP() << "unzip or 7z is not installed";

    struct TInput {
        const char* What;
        std::vector<uint8_t> Plain;
    };
    const TInput inputs[] = {
        {"text", TextInput(50000)},
        {"binary", BinaryInput(50000)},
        {"all zero", std::vector<uint8_t>(70000, 0)},
        {"random", RandomInput(20000)},
        {"empty", {}},
        {"one byte", {'Q'}},
        {"compressed size above 200000", RandomInput(230000, 11)},
    };
    TZipBuilder archive;
    std::vector<TPeerEntry> entries;
    for (const TInput& in : inputs)
        for (const TImplodeOptions& o : Variants) {
            const std::string name = "entry" + std::to_string(entries.size()) + ".bin";
            archive.Add(ImplodedEntry(in.Plain, o, name));
            entries.push_back({std::string(in.What) + ", " + VariantName(o), &in.Plain});
        }
    ExpectPeersAgree("imploded.zip", archive.Build(), entries);
}

// Matches that reach before the start of the output read zeros in Info-ZIP too.
TEST(Explode, ZerosBeforeTheStartAgreeWithInfoZip)
{
    if (!HaveTool("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    TZipBuilder archive;
    std::vector<std::vector<uint8_t>> outs;
    for (const TImplodeOptions& o : Variants) {
        const uint32_t window = o.LargeWindow ? 8192 : 4096;
        const std::vector<TImplodeItem> items = {Lit('a'), Lit('b'), Match(30, window), Match(7, 3), Lit('c')};
        const std::vector<uint8_t> data = ImplodeItems(items, o);
        const auto size = static_cast<int32_t>(2 + 30 + 7 + 1);
        const TExplodeRun run = RunExplode(data, ImplodeFlags(o), size);
        ASSERT_EQ(run.Rc, ZipOk);
        EXPECT_EQ(run.Out, Concat({Bytes("ab"), Repeat(0, 30), Repeat(0, 7), Bytes("c")}));
        TEntryLayout e;
        e.Name = "z" + std::to_string(outs.size()) + ".bin";
        e.Method = 6;
        e.Flags = ImplodeFlags(o);
        e.Data = data;
        e.Plain = run.Out;
        archive.Add(e);
        outs.push_back(run.Out);
    }
    const std::string path = WriteScratchFile("imploded-zeros.zip", archive.Build());
    for (size_t i = 0; i < outs.size(); ++i) {
        const TToolRun infoZip = RunTool("unzip -p '" + path + "' z" + std::to_string(i) + ".bin");
        EXPECT_EQ(infoZip.Status, 0);
        EXPECT_EQ(infoZip.Output, outs[i]);
    }
}

} // namespace
