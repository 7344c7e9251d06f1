// Inflate on crafted deflate streams: stored, fixed and dynamic blocks, matches at
// the window's edges, every way a stream can be corrupt, and the CRC check of the
// extraction that wraps it.
#include "BitWriter.h"
#include "InflateTestUtil.h"
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using inflatetest::RunInflate;
using inflatetest::TInflateOptions;
using ziptest::AppendMatch;
using ziptest::TDeflateWriter;

namespace {

std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1)
{
    std::vector<uint8_t> out(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

std::vector<uint8_t> Text(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lengths for a literal/length code: symbol -> length, all others 0.
std::vector<uint8_t> Lengths(size_t count, std::initializer_list<std::pair<uint32_t, uint8_t>> set)
{
    std::vector<uint8_t> l(count, 0);
    for (auto [symbol, length] : set)
        l[symbol] = length;
    return l;
}

// A code-length code with 1, 2, 16, 17 and 18 (complete: 2+2+3+3+2 bits).
std::vector<uint8_t> RepeatingCodeLengthCode()
{
    return Lengths(19, {{1, 2}, {2, 2}, {16, 3}, {17, 3}, {18, 2}});
}

// Literal lengths 'a' = 1, 256 = 2, 257 = 2 and distance lengths 2, 2, 2 sent
// with repeats: a leading 16 (repeats 0), 18s for the gaps, and a 16 that runs
// on from the literal/length lengths into the distance lengths.
std::vector<std::pair<uint32_t, uint32_t>> RepeatingTokens()
{
    return {
        {16, 0},   // symbols 0..2: a repeat before any length repeats 0
        {18, 83},  // 3..96: 94 zeros
        {1, 0},    // 'a' (97)
        {18, 127}, // 98..235: 138 zeros
        {18, 9},   // 236..255: 20 zeros
        {2, 0},    // 256
        {16, 0},   // 257 and distance symbols 0 and 1: three copies of 2
        {2, 0},    // distance symbol 2
    };
}

struct TInflateCase {
    const char* What;
    std::function<std::vector<uint8_t>()> Stream;
    int32_t Result;
    std::vector<uint8_t> Out; // the bytes written (nothing after a failure unless a flush happened)
};

TEST(Inflate, CraftedStreams)
{
    const std::vector<uint8_t> window = Pattern(32768, 7);
    // Lit/len code for small dynamic blocks: 'a', 'b', end of block and length 3 (symbol 257).
    const std::vector<uint8_t> abLit = Lengths(258, {{'a', 2}, {'b', 2}, {256, 2}, {257, 2}});
    std::vector<uint8_t> allFive(32, 5);

    const TInflateCase cases[] = {
        {"stored block of one byte", [] { return TDeflateWriter().StoredBlock(true, {'A'}).Bytes(); }, ZipOk, {'A'}},
        {"empty stored block, then decoding goes on",
         [] {
             TDeflateWriter w;
             w.StoredBlock(false, {}).FixedBlock(true).Literal('B').EndOfBlock();
             return w.Bytes();
         },
         ZipOk,
         {'B'}},
        {"stored block whose NLEN is not the complement",
         [] { return TDeflateWriter().StoredBlock(true, {'A'}, 0xFFFF).Bytes(); },
         ZipErrData,
         {}},
        {"reserved block type 3", [] { return TDeflateWriter().Bits(1, 1).Bits(3, 2).Bytes(); }, ZipErrData, {}},
        {"fixed block using literal/length symbol 286",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Symbol(286);
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"fixed block using literal/length symbol 287",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Symbol(287);
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"fixed block using distance symbol 30",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Symbol(257).DistSymbol(30);
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"fixed block using distance symbol 31",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Symbol(257).DistSymbol(31);
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"overlapping match repeats its pattern",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Literal('b').Match(7, 2).EndOfBlock();
             return w.Bytes();
         },
         0, Text("ababababa")},
        {"match reaching before the first byte reads zeros",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('x').Match(5, 10).EndOfBlock();
             return w.Bytes();
         },
         ZipOk,
         {'x', 0, 0, 0, 0, 0}},
        {"distance 32768 repeats the byte written 32768 bytes earlier",
         [&] {
             TDeflateWriter w;
             w.StoredBlock(false, window).FixedBlock(true).Match(5, 32768).Match(3, 32768).EndOfBlock();
             return w.Bytes();
         },
         ZipOk,
         [&] {
             std::vector<uint8_t> out = window;
             AppendMatch(out, 5, 32768);
             AppendMatch(out, 3, 32768);
             return out;
         }()},
        {"match whose destination crosses the window end",
         [&] {
             TDeflateWriter w;
             w.StoredBlock(false, std::vector<uint8_t>(window.begin(), window.end() - 2));
             w.FixedBlock(true).Match(10, 100).EndOfBlock();
             return w.Bytes();
         },
         ZipOk,
         [&] {
             std::vector<uint8_t> out(window.begin(), window.end() - 2);
             AppendMatch(out, 10, 100);
             return out;
         }()},
        {"match whose source crosses the window end",
         [&] {
             TDeflateWriter w;
             w.StoredBlock(false, Concat(window, {1, 2})).FixedBlock(true).Match(20, 6).Match(258, 4000).EndOfBlock();
             return w.Bytes();
         },
         ZipOk,
         [&] {
             std::vector<uint8_t> out = Concat(window, {1, 2});
             AppendMatch(out, 20, 6);
             AppendMatch(out, 258, 4000);
             return out;
         }()},
        {"lone one-bit distance code",
         [&] {
             TDeflateWriter w;
             w.DynamicBlock(true, abLit, {1}).Literal('a').Literal('b').Match(3, 1).EndOfBlock();
             return w.Bytes();
         },
         0, Text("abbbb")},
        {"all distance lengths zero, literals only",
         [] {
             TDeflateWriter w;
             w.DynamicBlock(true, Lengths(257, {{'a', 1}, {256, 1}}), {0}).Literals(Text("aaa")).EndOfBlock();
             return w.Bytes();
         },
         0, Text("aaa")},
        {"length symbol in a block without distance codes",
         [&] {
             TDeflateWriter w;
             w.DynamicBlock(true, abLit, {0, 0}).Literal('a').Symbol(257);
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"HDIST 31 builds and distance symbol 29 decodes",
         [&] {
             TDeflateWriter w;
             w.DynamicBlock(true, abLit, allFive).Literal('a').Match(3, 24577).EndOfBlock();
             return w.Bytes();
         },
         ZipOk,
         {'a', 0, 0, 0}},
        {"HDIST 31 with distance symbol 30 used",
         [&] {
             TDeflateWriter w;
             w.DynamicBlock(true, abLit, allFive).Literal('a').Symbol(257).DistSymbol(30);
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"repeat codes: leading 16 repeats 0, a 16 runs on into the distance lengths",
         [] {
             TDeflateWriter w;
             w.DynamicHeader(true, 258, 3, RepeatingCodeLengthCode(), 18, RepeatingTokens());
             w.UseCodes(Lengths(258, {{'a', 1}, {256, 2}, {257, 2}}), {2, 2, 2});
             w.Literal('a').Match(3, 1).EndOfBlock();
             return w.Bytes();
         },
         0, Text("aaaa")},
        {"repeat running past the last length",
         [] {
             auto tokens = RepeatingTokens();
             tokens.back() = {18, 0}; // 11 zeros where one length is left
             TDeflateWriter w;
             w.DynamicHeader(true, 258, 3, RepeatingCodeLengthCode(), 18, tokens);
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"code-length code without any length",
         [] {
             TDeflateWriter w;
             w.DynamicHeader(true, 257, 1, std::vector<uint8_t>(19, 0), 19, {});
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"incomplete code-length code",
         [] {
             TDeflateWriter w;
             w.DynamicHeader(true, 257, 1, Lengths(19, {{1, 2}, {2, 2}}), 18, {});
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"lone one-bit code-length code reaching its unused code",
         [] {
             TDeflateWriter w;
             w.DynamicHeader(true, 257, 1, Lengths(19, {{8, 1}}), 5, {{8, 0}});
             w.Bits(1, 1); // the other one-bit code
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"incomplete literal/length code",
         [] {
             TDeflateWriter w;
             w.DynamicBlock(true, Lengths(257, {{'a', 1}, {256, 2}}), {1});
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"over-subscribed distance code",
         [&] {
             TDeflateWriter w;
             w.DynamicBlock(true, abLit, {1, 1, 1});
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"incomplete distance code is accepted",
         [&] {
             TDeflateWriter w;
             w.DynamicBlock(true, abLit, {2, 0, 2}).Literal('b').Match(3, 1).EndOfBlock();
             return w.Bytes();
         },
         0, Text("bbbb")},
        {"unused code of an incomplete distance code",
         [&] {
             TDeflateWriter w;
             w.DynamicBlock(true, abLit, {2, 0, 2}).Literal('b').Symbol(257).Code(3, 2); // 11: no symbol
             return w.Bytes();
         },
         ZipErrData,
         {}},
        {"input ends inside a block",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literals(Text("abcdefgh")); // no end-of-block code follows
             return w.Bytes();
         },
         ZipErrInput,
         {}},
        {"input ends inside a stored block",
         [] {
             TDeflateWriter w;
             w.StoredBlock(true, Text("abcdef"));
             return std::vector<uint8_t>(w.Bytes().begin(), w.Bytes().end() - 2);
         },
         ZipErrInput,
         {}},
    };
    for (bool fast : {true, false}) {
        for (const TInflateCase& c : cases) {
            SCOPED_TRACE(std::string(c.What) + (fast ? "" : " (plain decoder)"));
            const inflatetest::TInflateRun r = RunInflate(c.Stream(), TInflateOptions().WithFast(fast));
            EXPECT_EQ(r.Result, c.Result);
            EXPECT_EQ(r.Out, c.Out);
            if (c.Result == ZipOk) {
                EXPECT_EQ(r.Crc, Crc32(c.Out.data(), static_cast<int32_t>(c.Out.size())));
            }
        }
    }
}

TEST(Inflate, WindowFlushes)
{
    const std::vector<uint8_t> data = Pattern(65536, 3);
    // 65536 bytes: two full windows, and the final flush writes nothing.
    TDeflateWriter exact;
    exact.StoredBlock(false, std::vector<uint8_t>(data.begin(), data.begin() + 65535));
    exact.StoredBlock(true, {data.back()});
    inflatetest::TInflateRun r = RunInflate(exact.Bytes());
    EXPECT_EQ(r.Result, ZipOk);
    EXPECT_EQ(r.Out, data);
    EXPECT_EQ(r.Writes, (std::vector<int32_t>{32768, 32768}));

    // A match that crosses the window end is flushed in between: 32768, then the rest.
    TDeflateWriter crossing;
    crossing.StoredBlock(false, std::vector<uint8_t>(data.begin(), data.begin() + 32760));
    crossing.FixedBlock(true).Match(100, 50).EndOfBlock();
    r = RunInflate(crossing.Bytes());
    EXPECT_EQ(r.Result, ZipOk);
    EXPECT_EQ(r.Writes, (std::vector<int32_t>{32768, 92}));

    // The output takes fewer bytes than given: ZipErrWrite at the first full window, or at
    // the final flush.
    r = RunInflate(exact.Bytes(), TInflateOptions().WithOutputCapacity(1000));
    EXPECT_EQ(r.Result, ZipErrWrite);
    EXPECT_EQ(r.Writes, (std::vector<int32_t>{32768}));
    r = RunInflate(crossing.Bytes(), TInflateOptions().WithOutputCapacity(32768 + 91));
    EXPECT_EQ(r.Result, ZipErrWrite);
    for (bool fast : {true, false}) {
        r = RunInflate(crossing.Bytes(), TInflateOptions().WithFast(fast).WithOutputCapacity(1000));
        EXPECT_EQ(r.Result, ZipErrWrite);
    }
}

TEST(Inflate, BitsAfterTheLastBlock)
{
    // A literal/length code with a one-bit end of block and codes up to 9 bits:
    // the root lookup of the last symbol asks for bits beyond the data.
    std::vector<uint8_t> lit(257, 0);
    lit[256] = 1;
    const char* letters = "abcdefghi";
    const uint8_t lengths[] = {2, 3, 4, 5, 6, 7, 8, 9, 9};
    for (int i = 0; i < 9; ++i)
        lit[static_cast<uint8_t>(letters[i])] = lengths[i];
    TDeflateWriter w;
    w.DynamicBlock(true, lit, {0}).Literals(Text("abcihi")).EndOfBlock();
    const std::vector<uint8_t> data = w.Bytes();

    // Nothing after the data: the lookup is completed from filler and decoding succeeds.
    inflatetest::TInflateRun r = RunInflate(data);
    EXPECT_EQ(r.Result, ZipOk);
    EXPECT_EQ(r.Out, Text("abcihi"));
    // Bytes after the data are read but change nothing.
    r = RunInflate(data, TInflateOptions().WithAfter({0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(r.Result, ZipOk);
    EXPECT_EQ(r.Out, Text("abcihi"));
}

// The same data as a method 8 entry: the extraction checks the CRC, and a CRC
// mismatch replaces whatever the decompressor returned.
TEST(Inflate, CrcThroughExtraction)
{
    TDeflateWriter good;
    good.FixedBlock(true).Literals(Text("hello, ")).Match(5, 7).EndOfBlock();
    const std::vector<uint8_t> plain = Text("hello, hello");
    TDeflateWriter corrupt;
    corrupt.FixedBlock(false).Literals(Text("hello")).EndOfBlock().Bits(1, 1).Bits(3, 2); // then block type 3

    struct TCase {
        const char* What;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> CrcOf; // the header's CRC is the CRC of these bytes
        int32_t Result;
    };
    const TCase cases[] = {
        {"good data, matching CRC", good.Bytes(), plain, ZipOk},
        {"good data, other CRC", good.Bytes(), Text("hello, hellO"), ZipErrCrc},
        {"corrupt data: the CRC of the partial output differs", corrupt.Bytes(), Text("hello"), ZipErrCrc},
        {"corrupt data, the CRC of nothing expected: the decoder's code shows", corrupt.Bytes(), {}, ZipErrData},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ziptest::TEntryLayout e;
        e.Name = "e.txt";
        e.Method = 8;
        e.Data = c.Data;
        e.Plain = c.CrcOf;
        keel::TMemoryStream archive(ziptest::TZipBuilder().Add(e).Build());
        keel::TMemoryStream out;
        EXPECT_EQ(ZipExtractEntry(&archive, &out), c.Result);
    }
}

// A stream of every block type; every proper prefix must fail and none may crash.
TEST(Inflate, TruncationSweep)
{
    const std::vector<uint8_t> text = Text("the quick brown fox jumps over the lazy dog; ");
    // A complete dynamic code: 256 nine-bit literals (half the code space), 256 and
    // 257 three bits, 258..281 seven, 282..285 six; distances two of 4 and 28 of 5.
    std::vector<uint8_t> lit(286);
    for (uint32_t v = 0; v < lit.size(); ++v)
        lit[v] = v < 256 ? 9 : v < 258 ? 3 : v < 282 ? 7 : 6;
    std::vector<uint8_t> dist(30, 5);
    dist[0] = dist[1] = 4;
    TDeflateWriter w;
    w.StoredBlock(false, text);
    w.FixedBlock(false).Literals(text).Match(40, 45).Match(258, 1).EndOfBlock();
    w.StoredBlock(false, {});
    w.DynamicBlock(false, lit, dist).Literals(text).Match(10, 3).Match(258, 47).Match(3, 1).EndOfBlock();
    w.FixedBlock(true).Literals(Text("end")).Match(30, 90).EndOfBlock();
    const std::vector<uint8_t> data = w.Bytes();
    const inflatetest::TInflateRun whole = RunInflate(data);
    ASSERT_EQ(whole.Result, ZipOk);
    for (size_t n = 0; n < data.size(); ++n) {
        const std::vector<uint8_t> prefix(data.begin(), data.begin() + static_cast<long>(n));
        for (bool fast : {true, false}) {
            SCOPED_TRACE("prefix of " + std::to_string(n) + (fast ? "" : " (plain decoder)"));
            // In an archive other bytes follow the data, and the symbol cut short is
            // completed from them: the stream must fail.
            EXPECT_NE(RunInflate(prefix, TInflateOptions().WithFast(fast).WithAfter({0xFF, 0xFF, 0xFF, 0xFF})).Result,
                      ZipOk);
            // At the end of the input the cut symbol is completed from the bytes
            // still in the input buffer (here the stream's first bytes, zeros). That
            // can complete an end-of-block code; the output is then short or whole,
            // and when short its CRC differs, so an extraction reports ZipErrCrc.
            const inflatetest::TInflateRun r = RunInflate(prefix, TInflateOptions().WithFast(fast));
            if (r.Result == ZipOk && r.Out != whole.Out) {
                EXPECT_NE(r.Crc, whole.Crc);
            }
        }
    }
}

} // namespace
