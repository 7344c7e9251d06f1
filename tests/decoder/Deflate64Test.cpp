// Deflate64 (method 9): inflate with a 65536-byte window, length symbol 285 as
// base 3 and 16 extra bits, distance symbols 30 and 31. Crafted streams through
// the plain decoder and the fast loop, the extraction around them, and archives
// that 7-Zip writes at test time.
#include "BitWriter.h"
#include "FileRig.h"
#include "InflateTestUtil.h"
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using inflatetest::RunInflate;
using inflatetest::TInflateOptions;
using inflatetest::TInflateRun;
using ziptest::AppendMatch;
using ziptest::Bytes;
using ziptest::TDeflateWriter;

namespace {

std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// Stored blocks holding `bytes` (65535 at most per block), none of them final.
void StoredBlocks(TDeflateWriter& w, const std::vector<uint8_t>& bytes)
{
    for (size_t at = 0; at < bytes.size(); at += 65535)
        w.StoredBlock(false,
                      std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                           bytes.begin() + static_cast<long>(std::min(at + 65535, bytes.size()))));
}

struct TStream {
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Out; // what it decodes to
};

// A whole window of noise, then matches that reach back across all of it with
// distance symbols 30 and 31, a long length crossing the window's end, and
// ordinary matches after it.
TStream FarAndLong()
{
    TStream s;
    s.Out = Noise(70000, 5);
    TDeflateWriter w;
    StoredBlocks(w, s.Out);
    w.FixedBlock(true);
    const std::pair<uint32_t, uint32_t> matches[] = {{200, 65536}, // symbol 31, every extra bit set
                                                     {100, 49153}, // symbol 31, none set
                                                     {257, 40000}, // symbol 30, the longest ordinary length
                                                     {30000, 32769}, {65538, 1}, {40, 65536}, {3, 7}};
    for (auto [length, distance] : matches) {
        w.Match64(length, distance);
        AppendMatch(s.Out, length, distance);
    }
    w.Literals(Bytes("end")).EndOfBlock();
    const std::vector<uint8_t> end = Bytes("end");
    s.Out.insert(s.Out.end(), end.begin(), end.end());
    s.Data = w.Bytes();
    return s;
}

TEST(Deflate64, CraftedStreams)
{
    // A dynamic code in which symbol 285 is two bits long: the fast loop finds the
    // long length in its root table (in the fixed code it lies in a sub-table).
    std::vector<uint8_t> lit(286, 0);
    for (uint8_t c : Bytes("abcdefgh"))
        lit[c] = 4;
    lit[256] = 3;
    lit[257] = 3;
    lit[285] = 2;
    const std::vector<uint8_t> dist(32, 5);
    std::vector<uint8_t> many; // literals enough for the fast loop to be running
    for (int i = 0; i < 200; ++i)
        many.push_back(static_cast<uint8_t>("abcdefgh"[i * 7 % 8]));

    struct TCase {
        const char* What;
        std::function<TStream()> Make; // Out: the bytes of a stream that decodes
        int32_t Result;
    };
    const TCase cases[] = {
        {"distances up to 65536 and a length of 65538", FarAndLong, ZipOk},
        {"symbol 285 with no extra bit set: length 3",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literals(Bytes("abc")).Match64(3, 3, true).EndOfBlock();
             return TStream{w.Bytes(), Bytes("abcabc")};
         },
         ZipOk},
        {"long lengths amid literals, found in the root table and in a sub-table",
         [&] {
             TDeflateWriter w;
             TStream s;
             for (bool fixed : {false, true}) {
                 if (fixed)
                     w.FixedBlock(true);
                 else
                     w.DynamicBlock(false, lit, dist);
                 w.Literals(many).Match64(1000, 9).Literals(many).Match64(300, 150).Literals(many);
                 w.Match64(258, 200, true).Match64(3, 1, true).Literals(many).EndOfBlock();
                 s.Out.insert(s.Out.end(), many.begin(), many.end());
                 AppendMatch(s.Out, 1000, 9);
                 s.Out.insert(s.Out.end(), many.begin(), many.end());
                 AppendMatch(s.Out, 300, 150);
                 s.Out.insert(s.Out.end(), many.begin(), many.end());
                 AppendMatch(s.Out, 258, 200);
                 AppendMatch(s.Out, 3, 1);
                 s.Out.insert(s.Out.end(), many.begin(), many.end());
             }
             s.Data = w.Bytes();
             return s;
         },
         ZipOk},
        {"a distance past the bytes produced reads zeros",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Match64(10, 60000).EndOfBlock();
             TStream s{w.Bytes(), Bytes("a")};
             AppendMatch(s.Out, 10, 60000);
             return s;
         },
         ZipOk},
        {"literal/length symbol 286 stays invalid",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Symbol(286);
             return TStream{w.Bytes(), {}};
         },
         ZipErrData},
        {"input ends inside the 16 extra bits",
         [] {
             TDeflateWriter w;
             w.FixedBlock(true).Literal('a').Symbol(285).Bits(0x1234, 7);
             return TStream{w.Bytes(), {}};
         },
         ZipErrInput},
    };
    for (const TCase& c : cases) {
        const TStream s = c.Make();
        TInflateRun runs[2];
        for (bool fast : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (fast ? "" : " (plain decoder)"));
            const TInflateRun r = RunInflate(s.Data, TInflateOptions().WithDeflate64(true).WithFast(fast));
            EXPECT_EQ(r.Result, c.Result);
            if (c.Result == ZipOk) {
                EXPECT_TRUE(r.Out == s.Out) << r.Out.size() << " bytes, expected " << s.Out.size();
            }
            runs[fast] = r;
        }
        SCOPED_TRACE(c.What);
        EXPECT_TRUE(runs[0] == runs[1]) << "the fast loop leaves what the plain decoder leaves";
    }
}

// The window is 65536 bytes: full windows are written whole, a long match that
// crosses the end is flushed in between.
TEST(Deflate64, WindowFlushes)
{
    const TStream s = FarAndLong();
    const TInflateRun r = RunInflate(s.Data, TInflateOptions().WithDeflate64(true));
    ASSERT_EQ(r.Result, ZipOk);
    std::vector<int32_t> expected(s.Out.size() / 65536, 65536);
    expected.push_back(static_cast<int32_t>(s.Out.size() % 65536));
    EXPECT_EQ(r.Writes, expected);
}

// Every proper prefix of a stream with all of deflate64's own symbols fails.
TEST(Deflate64, TruncationSweep)
{
    TDeflateWriter w;
    w.StoredBlock(false, Bytes("stored bytes first"));
    w.FixedBlock(false).Literals(Bytes("xyz")).Match64(65538, 3).Match64(20, 50000).EndOfBlock();
    // Nine-bit literals, 285 two bits (00), the end of block and 257 three (010,
    // 011): zero filler after a cut completes no end of block.
    std::vector<uint8_t> dist(32, 5);
    std::vector<uint8_t> lit(286, 0);
    for (uint32_t v = 0; v < 256; ++v)
        lit[v] = 9;
    lit[285] = 2;
    lit[256] = lit[257] = 3;
    w.DynamicBlock(true, lit, dist).Literals(Bytes("tail")).Match64(40000, 40000).EndOfBlock();
    const std::vector<uint8_t> data = w.Bytes();
    const TInflateRun whole = RunInflate(data, TInflateOptions().WithDeflate64(true));
    ASSERT_EQ(whole.Result, ZipOk);
    for (size_t n = 0; n < data.size(); ++n) {
        const std::vector<uint8_t> prefix(data.begin(), data.begin() + static_cast<long>(n));
        for (bool fast : {true, false}) {
            SCOPED_TRACE("prefix of " + std::to_string(n) + (fast ? "" : " (plain decoder)"));
            const auto options = TInflateOptions().WithDeflate64(true).WithFast(fast);
            EXPECT_NE(RunInflate(prefix, TInflateOptions(options).WithAfter({0xFF, 0xFF, 0xFF, 0xFF})).Result, ZipOk);
            const TInflateRun r = RunInflate(prefix, options);
            if (r.Result == ZipOk && r.Out != whole.Out) {
                EXPECT_NE(r.Crc, whole.Crc);
            }
        }
    }
}

// As archive entries: method 9 decodes, method 8 refuses the same data, the CRC is
// checked, the in-memory extraction gives the same, and the thread's window is
// all zeros again for the next entry (one that reads before its start).
TEST(Deflate64, ThroughExtraction)
{
    const TStream far = FarAndLong();
    // From position 1, distance 30000 reads the window's upper half, which only
    // an entry with the large window writes.
    TDeflateWriter before;
    before.FixedBlock(true).Literal('z').Match64(5, 30000).EndOfBlock();
    const std::vector<uint8_t> zeros = {'z', 0, 0, 0, 0, 0};
    std::vector<uint8_t> otherCrc = far.Out; // the same size
    otherCrc.back() ^= 1;

    auto entry = [](const char* name, uint16_t method, const std::vector<uint8_t>& data,
                    const std::vector<uint8_t>& plain) {
        ziptest::TEntryLayout e;
        e.Name = name;
        e.Method = method;
        e.Data = data;
        e.Plain = plain;
        return e;
    };
    const std::vector<uint8_t> archive = ziptest::TZipBuilder()
                                             .Add(entry("far", 9, far.Data, far.Out))
                                             .Add(entry("zeros before", 9, before.Bytes(), zeros))
                                             .Add(entry("as deflate", 8, far.Data, far.Out))
                                             .Add(entry("other crc", 9, far.Data, otherCrc))
                                             .Build();
    const struct {
        const char* Name;
        int32_t Result;
        std::vector<uint8_t> Out;
    } expected[] = {
        {"far", ZipOk, far.Out},
        {"zeros before", ZipOk, zeros},
        {"as deflate", ZipErrCrc, {}}, // distance symbol 31 is invalid there, and then the CRC differs
        {"other crc", ZipErrCrc, far.Out},
    };
    keel::TMemoryStream in(archive);
    TZipRec rec;
    size_t i = 0;
    for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec), ++i) {
        ASSERT_LT(i, std::size(expected));
        SCOPED_TRACE(rec.EntryName);
        EXPECT_EQ(rec.EntryName, expected[i].Name);
        keel::TMemoryStream out;
        EXPECT_EQ(ZipExtractEntry(&in, &out, rec), expected[i].Result);
        if (!expected[i].Out.empty()) {
            EXPECT_TRUE(out.Vector() == expected[i].Out);
        }
        std::vector<uint8_t> memory;
        EXPECT_EQ(ZipExtractEntryInMemory(archive, rec, memory), expected[i].Result);
        EXPECT_TRUE(memory == out.Vector());
    }
    EXPECT_EQ(i, std::size(expected));
}

// 7-Zip's deflate64 on files whose repeats lie more than 32 KiB back: every
// entry decodes to its file, and its data do need the distances of deflate64
// (as deflate they fail).
TEST(Deflate64Peers, SevenZipArchives)
{
    ASSERT_TRUE(rig::HaveTool("7z")) << "7z (p7zip-full) writes the archives";
    const rig::fs::path dir = rig::ThisTestDir("deflate64");
    const std::vector<uint8_t> block40 = Noise(40000, 1), block60 = Noise(60000, 2);
    std::vector<uint8_t> far, farther, text;
    for (int i = 0; i < 4; ++i) {
        far.insert(far.end(), block40.begin(), block40.end());
        farther.insert(farther.end(), block60.begin(), block60.end());
    }
    std::mt19937 rng(3);
    const char* words[] = {"window ", "of ", "sixty-four ", "KiB ", "deflate64 ", "match\n"};
    while (text.size() < 300000)
        for (const char* c = words[rng() % std::size(words)]; *c; ++c)
            text.push_back(static_cast<uint8_t>(*c));
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool NeedsFarDistances;
    } files[] = {
        {"far.bin", far, true},
        {"farther.bin", farther, true},
        {"zeros.bin", std::vector<uint8_t>(3 << 20, 0), false},
        {"text.txt", text, false},
        {"empty.txt", {}, false},
    };
    for (const auto& f : files)
        rig::WriteFile(dir / "in" / f.Name, f.Bytes);

    for (const char* level : {"-mx=1", "-mx=9"}) {
        SCOPED_TRACE(level);
        const rig::fs::path zip = dir / (std::string("archive") + level + ".zip");
        ASSERT_EQ(rig::RunShell("cd " + rig::Quote((dir / "in").string()) + " && 7z a -tzip -mm=Deflate64 " + level +
                                " " + rig::Quote(zip.string()) + " * >/dev/null")
                      .Exit,
                  0);
        std::vector<uint8_t> archive;
        {
            const std::string bytes = rig::ReadFile(zip);
            archive.assign(bytes.begin(), bytes.end());
        }
        keel::TMemoryStream in(archive);
        TZipRec rec;
        size_t found = 0;
        for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec)) {
            SCOPED_TRACE(rec.EntryName);
            const auto* file = std::find_if(std::begin(files), std::end(files),
                                            [&](const auto& f) { return rec.EntryName == f.Name; });
            ASSERT_NE(file, std::end(files));
            ++found;
            if (!file->Bytes.empty()) {
                EXPECT_EQ(rec.Entry.Method, 9);
            }
            keel::TMemoryStream out;
            EXPECT_EQ(ZipExtractEntry(&in, &out, rec), ZipOk);
            EXPECT_TRUE(out.Vector() == file->Bytes);
            std::vector<uint8_t> memory;
            EXPECT_EQ(ZipExtractEntryInMemory(archive, rec, memory), ZipOk);
            EXPECT_TRUE(memory == file->Bytes);
            for (bool fast : {true, false}) {
                if (rec.Entry.Method != 9)
                    break;
                const int64_t dataAt = ZipDataOffset(&in, rec.HeaderOffset);
                ASSERT_GT(dataAt, 0);
                const std::vector<uint8_t> data(archive.begin() + dataAt, archive.begin() + dataAt + rec.CompressSize);
                const TInflateRun r = RunInflate(data, TInflateOptions().WithDeflate64(true).WithFast(fast));
                EXPECT_EQ(r.Result, ZipOk);
                EXPECT_TRUE(r.Out == file->Bytes) << (fast ? "fast" : "plain");
                if (file->NeedsFarDistances) {
                    EXPECT_NE(RunInflate(data, TInflateOptions().WithFast(fast)).Out, file->Bytes) << "as deflate";
                }
            }
        }
        EXPECT_EQ(found, std::size(files));
    }
}

} // namespace
