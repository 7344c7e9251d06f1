// PPMd entries (method 98) through the extraction: a stream that 7-Zip wrote
// (tests/data/ppmd/lines.ppmd, with its end mark) and hand-made ones decode on
// every path; cut-short, damaged and lying streams and bad headers fail with the
// decoder's own result code. Built with and without the compression libraries:
// PPMd needs none.
#include "Crc32.h"
#include "ExtractFirst.h"
#include "KeelUnzip.h"
#include "LibraryMethods.h"
#include "PpmdMethod.h"
#include "ZipBuilder.h"
#include "ZipMethods.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ziptest;

using methodtest::ExtractFirst;
using methodtest::TResult;

namespace {

// The text in lines.ppmd, 49,762 bytes.
std::vector<uint8_t> Lines()
{
    std::string s;
    for (int i = 0; i < 1500; ++i)
        s += "entry " + std::to_string(i * 7919 % 1000) + " of the archive, " + (i % 7 == 0 ? "deflated" : "stored") +
             "\n";
    return {s.begin(), s.end()};
}

// lines.ppmd: order 6, 1 MiB, restart.
std::vector<uint8_t> LinesStream()
{
    std::ifstream in(QUILLON_TEST_DATA "/ppmd/lines.ppmd", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// `stream` with its 2-byte header replaced by `header`.
std::vector<uint8_t> WithHeader(std::vector<uint8_t> stream, uint16_t header)
{
    stream[0] = static_cast<uint8_t>(header);
    stream[1] = static_cast<uint8_t>(header >> 8);
    return stream;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEntryLayout PpmdEntry(const std::vector<uint8_t>& data, const std::vector<uint8_t>& plain, bool descriptor = false)
{
    TEntryLayout e;
    e.Name = "e";
    e.Method = MethodPpmd;
    e.Data = data;
    e.Plain = plain;
    if (descriptor) {
        e.Flags = 8;
        e.SizesInLocalHeader = false;
        e.Descriptor = true;
    }
    return e;
}

// The code the decoder itself returns for an entry of `data` whose headers
// declare `plain`: the extraction reports a CRC mismatch in place of any other
// code, so the entry is extracted again with the CRC of what came out the first time.
int32_t DecoderCode(const std::vector<uint8_t>& data, const std::vector<uint8_t>& plain)
{
    std::vector<uint8_t> archive = TZipBuilder().Add(PpmdEntry(data, plain)).Build();
    const TResult first = ExtractFirst(archive);
    const uint32_t crc = Crc32(first.Bytes.data(), static_cast<int32_t>(first.Bytes.size()));
    const auto patch = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            archive[at + i] = static_cast<uint8_t>(crc >> (8 * i));
    };
    patch(14); // the local header's CRC
    for (size_t at = 0; at + 4 <= archive.size(); ++at)
        if (std::memcmp(&archive[at], "PK\1\2", 4) == 0)
            patch(at + 16); // the central header's
    return ExtractFirst(archive).Code;
}

// Hand-made streams of order 6 and 1 MiB: the empty file as 7-Zip writes it
// (an escape from the order-0 context is its end mark), and "x" as a writer
// without an end mark would (the symbol, then the coder's flush).
const std::vector<uint8_t> EmptyStream = Hex("05 00 ff 00 ff 00 00");
const std::vector<uint8_t> OneByteStream = Hex("05 00 77 88 77 88");

} // namespace

TEST(Ppmd, InstalledInEveryBuild)
{
    InstallLibraryMethods();
    EXPECT_EQ(ZipInstalledMethod(MethodPpmd), &DecodePpmd);
}

// Each stream with sizes in the headers and with a data descriptor: through the
// walk, into memory, and from the bare local header, where only the end mark
// says where the data end (a stream without one cannot end there).
TEST(Ppmd, DecodesOnEveryPath)
{
    InstallLibraryMethods();
    const struct {
        const char* What;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> Plain;
        bool EndMark;
    } cases[] = {
        {"7-Zip's lines", LinesStream(), Lines(), true},
        {"empty", EmptyStream, {}, true},
        {"one byte, no end mark", OneByteStream, {'x'}, false},
    };
    for (const auto& c : cases) {
        for (bool descriptor : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (descriptor ? ", data descriptor" : ""));
            const std::vector<uint8_t> archive =
                TZipBuilder().Add(PpmdEntry(c.Data, c.Plain, descriptor)).Stored("next", "after").Build();
            keel::TMemoryStream in(archive);
            TZipRec rec;
            ASSERT_EQ(ZipFirstEntry(&in, rec), ZipOk);
            EXPECT_EQ(ZipMethodName(rec.Entry.Method), std::string("ppmd"));
            keel::TMemoryStream out;
            EXPECT_EQ(ZipExtractEntry(&in, &out, rec), ZipOk);
            EXPECT_TRUE(out.Vector() == c.Plain);
            std::vector<uint8_t> memory;
            EXPECT_EQ(ZipExtractEntryInMemory(archive, rec, memory), ZipOk);
            EXPECT_TRUE(memory == c.Plain);

            keel::TMemoryStream bare;
            in.Seek(rec.HeaderOffset);
            const int32_t rc = ZipExtractEntry(&in, &bare);
            if (!descriptor || c.EndMark) {
                EXPECT_EQ(rc, ZipOk);
                EXPECT_TRUE(bare.Vector() == c.Plain);
            } else {
                EXPECT_NE(rc, ZipOk);
            }
        }
    }
}

// Headers, cut-short data and lying sizes: each fails with the decoder's own
// code, or decodes where nothing is wrong.
TEST(Ppmd, HeadersAndCutShortData)
{
    InstallLibraryMethods();
    const std::vector<uint8_t> lines = LinesStream(), plain = Lines();
    ASSERT_GT(lines.size(), 1000u);
    const auto prefix = [&](size_t n) { return std::vector<uint8_t>(lines.begin(), lines.begin() + n); };
    std::vector<uint8_t> longer = plain;
    longer.push_back('!');
    const struct {
        const char* What;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> Plain;
        int32_t Code;
    } cases[] = {
        {"as written", lines, plain, ZipOk},
        {"256 MiB, the most a header asks for", WithHeader(lines, 0x0FF5), plain, ZipOk},
        {"cut-off restoration", WithHeader(lines, 0x1005), plain, ZipOk}, // the model never fills here
        {"bytes after the stream", Join(lines, Bytes("tail")), plain, ZipOk},
        {"order 1", WithHeader(lines, 0x0000), plain, ZipErrData},
        {"freezing restoration", WithHeader(lines, 0x2005), plain, ZipErrData},
        {"restoration 15", WithHeader(lines, 0xF005), plain, ZipErrData},
        {"the code starts at FFFFFFFF", Hex("05 00 ff ff ff ff 00"), {}, ZipErrData},
        {"nothing", {}, plain, ZipErrInput},
        {"half a header", prefix(1), plain, ZipErrInput},
        {"a header only", prefix(2), plain, ZipErrInput},
        {"half the code's first bytes", prefix(4), plain, ZipErrInput},
        {"cut in the middle", prefix(lines.size() / 2), plain, ZipErrInput},
        {"the last byte missing", prefix(lines.size() - 1), plain, ZipErrInput},
        {"declared a byte short", lines, std::vector<uint8_t>(plain.begin(), plain.end() - 1), ZipErrData},
        {"declared a byte longer", lines, longer, ZipErrData}, // the end mark comes first
        {"one byte, declared empty", OneByteStream, {}, ZipErrData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(DecoderCode(c.Data, c.Plain), c.Code);
        if (c.Code == ZipOk) {
            EXPECT_TRUE(ExtractFirst(TZipBuilder().Add(PpmdEntry(c.Data, c.Plain)).Build()).Bytes == c.Plain);
        }
    }
}

// Every byte of the stream damaged in turn: the right bytes, or a failure code;
// never a crash. Past the header, damage changes what the model decodes, so the
// data end too soon or too late for the declared size, or the CRC differs.
TEST(Ppmd, DamagedBytes)
{
    InstallLibraryMethods();
    const std::vector<uint8_t> lines = LinesStream(), plain = Lines();
    size_t failed = 0;
    for (size_t at = 0; at < lines.size(); ++at) {
        static constexpr uint8_t Flips[] = {0x01, 0x80, 0xFF}; // a low bit, a high bit, the whole byte
        std::vector<uint8_t> damaged = lines;
        damaged[at] ^= Flips[at % 3];
        const TResult r = ExtractFirst(TZipBuilder().Add(PpmdEntry(damaged, plain)).Build());
        if (r.Code == ZipOk) {
            EXPECT_TRUE(r.Bytes == plain) << "byte " << at;
        } else {
            ++failed;
            EXPECT_TRUE(r.Code == ZipErrData || r.Code == ZipErrInput || r.Code == ZipErrCrc)
                << "byte " << at << ": " << r.Code;
        }
    }
    EXPECT_GT(failed, lines.size() * 9 / 10); // nearly every damage shows
}
