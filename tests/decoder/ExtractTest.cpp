// The input machinery (block refills, window flush, stored copy) and the extraction
// driver: local header checks, method dispatch, data descriptors, CRC, files.
#include "BitWriter.h"
#include "DecoderState.h"
#include "ExtractToFile.h"
#include "ImplodeWriter.h"
#include "KeelUnzip.h"
#include "RawDeflate.h"
#include "ShrinkWriter.h"
#include "WriteLog.h"
#include "ZipBuilder.h"
#include "keel/FileStream.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using ziptest::Bytes;
using ziptest::Hex;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace {

// A memory stream that records the size of every read and write, and takes at
// most WriteCapacity bytes in total (later writes are cut short).
class TRecordingStream final : public keel::TStream {
public:
    explicit TRecordingStream(std::vector<uint8_t> bytes = {}) : Inner(std::move(bytes)) {}

    int64_t Size() override { return Inner.Size(); }
    int64_t Seek(int64_t position) override { return Inner.Seek(position); }
    int64_t Position() override { return Inner.Position(); }
    int32_t Read(void* buffer, int32_t count) override
    {
        const int32_t n = Inner.Read(buffer, count);
        Reads.push_back(n);
        return n;
    }
    int32_t Write(const void* buffer, int32_t count) override
    {
        Writes.push_back(count);
        const int64_t room = std::max<int64_t>(WriteCapacity - Inner.Size(), 0);
        return Inner.Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
    }

    std::vector<uint8_t> Written() const { return Inner.Vector(); }

    keel::TMemoryStream Inner;
    int64_t WriteCapacity = INT64_MAX;
    std::vector<int32_t> Reads;
    std::vector<int32_t> Writes;
};

// Bytes that differ from their neighbours, so that a misplaced block shows.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed = 1)
{
    std::vector<uint8_t> v(n);
    uint32_t x = seed;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

// A deflate stream of one final stored block holding `data` (at most 65535 bytes).
std::vector<uint8_t> DeflateStored(const std::vector<uint8_t>& data)
{
    const auto len = static_cast<uint16_t>(data.size());
    std::vector<uint8_t> out = {0x01, // final block, type 0 (stored), padding to the byte
                                static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(~len),
                                static_cast<uint8_t>(~len >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Four bytes whose CRC-32 is `crc`. The register step is invertible: the top byte
// of each table entry is unique, so walking back from the final register gives the
// table index of each step, and walking forward again gives the bytes.
std::vector<uint8_t> BytesWithCrc(uint32_t crc)
{
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    uint8_t index[4];
    uint32_t reg = ~crc;
    for (int k = 3; k >= 0; --k) {
        index[k] = static_cast<uint8_t>(
            std::find_if(table, table + 256, [&](uint32_t t) { return t >> 24 == reg >> 24; }) - table);
        reg = (reg ^ table[index[k]]) << 8;
    }
    std::vector<uint8_t> bytes(4);
    reg = 0xFFFFFFFF;
    for (int k = 0; k < 4; ++k) {
        bytes[k] = static_cast<uint8_t>((reg ^ index[k]) & 0xFF);
        reg = (reg >> 8) ^ table[index[k]];
    }
    return bytes;
}

TEntryLayout Deflated(std::string name, const std::vector<uint8_t>& plain)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Method = 8;
    e.Plain = plain;
    e.Data = DeflateStored(plain);
    return e;
}

// Extracts the entry whose local header starts at `offset`.
struct TExtracted {
    int32_t Rc;
    std::vector<uint8_t> Out;
};

TExtracted Extract(const std::vector<uint8_t>& archive, int64_t offset = 0, int32_t centralSize = -1)
{
    keel::TMemoryStream in(archive);
    keel::TMemoryStream out;
    in.Seek(offset);
    const int32_t rc = ZipExtractEntry(&in, &out, centralSize);
    return {rc, out.Vector()};
}

// A fresh, empty folder for one test, in the system's '\' form.
std::string FreshFolder(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::path(QUILLON_TEST_TMP) / "extract" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = dir.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string NativeOf(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(NativeOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(NativeOf(path), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// ---------------------------------------------------------------------------
// Input blocks

TEST(Input, RefillStopsAtTheCompressedLimit)
{
    struct {
        const char* what;
        int64_t limit;
        size_t streamSize;
        std::vector<int32_t> blocks; // InputLast + 1 of each refill before EndOfInput
        int64_t takenAtEnd;          // BytesTaken once EndOfInput is set
    } cases[] = {
        // whole blocks, the last one cut 16 bytes (InputReadAhead) past the limit
        {"limit 5000", 5000, 20000, {4096, 920}, 5016 + 4096},
        {"limit 4080: one block ends 16 bytes past it", 4080, 20000, {4096}, 4096 + 4096},
        {"limit 4081", 4081, 20000, {4096, 1}, 4097 + 4096},
        {"limit 0: the read-ahead alone", 0, 20000, {16}, 16 + 4096},
        {"stream ends before the limit", 5000, 3000, {3000}, 3000 + 4096},
        // no limit: a short read is served as it is; the end of the stream adds a filler block
        {"limit unknown: until the stream ends", SizeUnknown, 10000, {4096, 4096, 1808}, 10000 + 4096},
        {"limit unknown, empty stream", SizeUnknown, 0, {}, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRecordingStream in(Pattern(c.streamSize));
        TDecoderState s;
        s.InputStream = &in;
        s.CompressedLimit = c.limit;
        s.StartInput();
        std::vector<int32_t> blocks;
        for (int i = 0; i < 100; ++i) {
            s.RefillInput();
            if (s.EndOfInput)
                break;
            blocks.push_back(s.InputLast + 1);
        }
        EXPECT_TRUE(s.EndOfInput);
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(s.BytesTaken, c.takenAtEnd);
        EXPECT_EQ(s.InputRead, c.takenAtEnd - InputBlockSize) << "filler is not read";
        EXPECT_EQ(in.Position(), s.InputRead);
        EXPECT_EQ(s.InputLast, InputBlockSize - 1) << "a filler block is served whole";
        EXPECT_EQ(s.InputIndex, 0);
    }
}

TEST(Input, RefillAtTheEndServesThePreviousBlockAgain)
{
    const std::vector<uint8_t> bytes = Pattern(2 * InputBlockSize);
    TRecordingStream in(bytes);
    TDecoderState s;
    s.InputStream = &in;
    s.CompressedLimit = SizeUnknown;
    s.StartInput();
    s.RefillInput();
    s.RefillInput();
    ASSERT_FALSE(s.EndOfInput);
    const std::vector<uint8_t> lastBlock(s.InputBuffer, s.InputBuffer + InputBlockSize);
    EXPECT_TRUE(std::equal(lastBlock.begin(), lastBlock.end(), bytes.begin() + InputBlockSize));

    for (int refill = 1; refill <= 2; ++refill) {
        SCOPED_TRACE(refill);
        s.RefillInput();
        EXPECT_TRUE(s.EndOfInput);
        EXPECT_EQ(s.BytesTaken, 2 * InputBlockSize + refill * InputBlockSize);
        EXPECT_EQ(s.InputLast, InputBlockSize - 1);
        EXPECT_EQ(std::vector<uint8_t>(s.InputBuffer, s.InputBuffer + InputBlockSize), lastBlock);
    }
    // past the limit no read is made at all: the filler comes again
    s.CompressedLimit = 0;
    const size_t readsBefore = in.Reads.size();
    const int64_t takenBefore = s.BytesTaken;
    s.RefillInput();
    EXPECT_EQ(in.Reads.size(), readsBefore);
    EXPECT_EQ(s.BytesTaken, takenBefore + InputBlockSize);
    EXPECT_EQ(s.InputRead, 2 * InputBlockSize);
}

TEST(Input, BitsComeLeastSignificantFirstAcrossRefills)
{
    // a bit field straddling the boundary of two input blocks joins them in stream order
    std::vector<uint8_t> bytes(InputBlockSize + 2, 0);
    bytes[InputBlockSize - 1] = 0xA5;
    bytes[InputBlockSize] = 0x3C;
    TRecordingStream in(bytes);
    TDecoderState s;
    s.InputStream = &in;
    s.CompressedLimit = SizeUnknown;
    s.StartInput();
    for (int i = 0; i < InputBlockSize - 1; ++i)
        EXPECT_EQ(s.ReadInputByte(), 0);
    s.NeedBits(3);
    EXPECT_EQ(s.BitBuffer & BitMasks[3], 0x5u); // low three bits of 0xA5
    s.DropBits(3);
    s.NeedBits(13);
    EXPECT_EQ(s.BitBuffer & BitMasks[13], (0x3Cu << 5) | (0xA5u >> 3));
    EXPECT_FALSE(s.EndOfInput);
}

// ---------------------------------------------------------------------------
// Window flush

TEST(Input, FlushWindowFoldsEveryByteEvenOnAShortWrite)
{
    std::string digits = "123456789"; // CRC-32 0xCBF43926
    TRecordingStream out;
    out.WriteCapacity = 4;
    TDecoderState s;
    s.OutputStream = &out;
    s.Window = reinterpret_cast<uint8_t*>(digits.data());
    s.Crc = 0xFFFFFFFF;
    EXPECT_FALSE(s.FlushWindow(9));
    EXPECT_EQ(~s.Crc, 0xCBF43926u);
    EXPECT_EQ(out.Written(), Bytes("1234"));

    // n = 0 writes nothing and leaves the CRC alone
    const uint32_t crc = s.Crc;
    const size_t writes = out.Writes.size();
    EXPECT_TRUE(s.FlushWindow(0));
    EXPECT_EQ(s.Crc, crc);
    EXPECT_EQ(out.Writes.size(), writes);
}

// ---------------------------------------------------------------------------
// Stored copy

TEST(Input, CopyStoredMovesWindowSizedBlocks)
{
    struct {
        const char* what;
        int32_t limit;
        size_t streamSize;
        int64_t writeCapacity;
        int32_t rc;
        std::vector<int32_t> writes; // sizes handed to the output
        size_t written;              // bytes that reached it
    } cases[] = {
        {"limit 0 reads nothing", 0, 1000, INT64_MAX, ZipOk, {}, 0},
        {"70000 bytes", 70000, 70000, INT64_MAX, ZipOk, {32768, 32768, 4464}, 70000},
        {"exactly one window", 32768, 40000, INT64_MAX, ZipOk, {32768}, 32768},
        {"stream ends in the second block", 70000, 40000, INT64_MAX, ZipErrInput, {32768}, 32768},
        {"stream ends in the first block", 100, 99, INT64_MAX, ZipErrInput, {}, 0},
        {"output full in the last block", 70000, 70000, 69999, ZipErrWrite, {32768, 32768, 4464}, 69999},
        {"output full in the first block", 70000, 70000, 10, ZipErrWrite, {32768}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Pattern(c.streamSize);
        TRecordingStream in(bytes);
        TRecordingStream out;
        out.WriteCapacity = c.writeCapacity;
        std::vector<uint8_t> window(WindowSize);
        TDecoderState s;
        s.InputStream = &in;
        s.OutputStream = &out;
        s.Window = window.data();
        s.CompressedLimit = c.limit;
        EXPECT_EQ(CopyStored(s), c.rc);
        EXPECT_EQ(out.Writes, c.writes);
        const std::vector<uint8_t> written = out.Written();
        ASSERT_EQ(written.size(), c.written);
        EXPECT_TRUE(std::equal(written.begin(), written.end(), bytes.begin()));
        if (c.limit == 0) {
            EXPECT_TRUE(in.Reads.empty());
        }
        if (c.rc == ZipOk) {
            EXPECT_EQ(s.BytesTaken, c.limit);
        }
    }
}

// ---------------------------------------------------------------------------
// The extraction driver

TEST(Extract, LocalHeaderMethodAndEncryption)
{
    const std::vector<uint8_t> text = Bytes("some text");
    auto entry = [&](uint16_t method, uint16_t flags) {
        TEntryLayout e;
        e.Name = "e";
        e.Method = method;
        e.Flags = flags;
        e.Data = text;
        e.Plain = text;
        return TZipBuilder().Add(e).Build();
    };
    const std::vector<uint8_t> twoEntries = TZipBuilder().Stored("a", "A").Stored("b", "B").Build();
    struct {
        const char* what;
        std::vector<uint8_t> archive;
        int64_t offset;
        int32_t rc;
    } cases[] = {
        {"not a local header", Bytes("this is no archive at all, only text"), 0, ZipErrData},
        {"central header instead", twoEntries, static_cast<int64_t>(twoEntries.size()) - 22 - 2 * 47, ZipErrData},
        {"stream ends in the header", Bytes("PK\x03\x04"), 0, ZipErrData},
        {"position past the end", twoEntries, 100000, ZipErrData},
        {"method 2", entry(2, 0), 0, ZipErrMethod},
        {"method 3", entry(3, 0), 0, ZipErrMethod},
        {"method 4", entry(4, 0), 0, ZipErrMethod},
        {"method 5", entry(5, 0), 0, ZipErrMethod},
        {"method 7", entry(7, 0), 0, ZipErrMethod},
        {"method 19", entry(19, 0), 0, ZipErrMethod},
        {"method 31", entry(31, 0), 0, ZipErrMethod},
        {"method 97", entry(97, 0), 0, ZipErrMethod},
        {"method 32 (past the mask)", entry(32, 0), 0, ZipErrMethod},
        {"method 0x108 (low byte 8)", entry(0x108, 0), 0, ZipErrMethod},
        {"method 0xFFFF", entry(0xFFFF, 0), 0, ZipErrMethod},
        {"encrypted method 97: method first", entry(97, 1), 0, ZipErrMethod},
        {"encrypted method 40: method first", entry(40, 1), 0, ZipErrMethod},
        {"encrypted method 8", entry(8, 1), 0, ZipErrEncrypted},
        {"encrypted method 0", entry(0, 1), 0, ZipErrEncrypted},
        {"encrypted with descriptor flag", entry(0, 1 | 8), 0, ZipErrEncrypted},
        {"stored, plain", entry(0, 0), 0, ZipOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TExtracted x = Extract(c.archive, c.offset);
        EXPECT_EQ(x.Rc, c.rc);
        if (c.rc != ZipOk) {
            EXPECT_TRUE(x.Out.empty()) << "nothing is written before the checks pass";
        } else {
            EXPECT_EQ(x.Out, text);
        }
    }
}

TEST(Extract, StoredEntries)
{
    const std::vector<uint8_t> big = Pattern(100000, 7);
    TEntryLayout empty;
    empty.Name = "empty";
    TEntryLayout withExtra;
    withExtra.Name = "long/name/x.txt";
    withExtra.Data = Bytes("xyz");
    withExtra.Extra = Hex("55 54 05 00 01 00 00 00 00"); // an extended timestamp field

    // the CRC must not match an empty output, or it would hide the short read
    TEntryLayout cut;
    cut.Name = "cut";
    cut.Data = Bytes("0123456789");
    std::vector<uint8_t> cutArchive = TZipBuilder().Add(cut).Build();
    cutArchive[18] = 0x00; // local compressed size 10 -> 256 + ...: make it far larger
    cutArchive[19] = 0x10;

    std::vector<uint8_t> cutNoCrc = cutArchive;
    std::fill(cutNoCrc.begin() + 14, cutNoCrc.begin() + 18, 0); // CRC field 0: the empty output matches

    std::vector<uint8_t> flipped = TZipBuilder().Stored("f", std::string(big.begin(), big.end())).Build();
    flipped[30 + 1 + 50000] ^= 0x01;

    struct {
        const char* what;
        std::vector<uint8_t> archive;
        int32_t rc;
        std::vector<uint8_t> out;
    } cases[] = {
        {"size 0, CRC 0", TZipBuilder().Add(empty).Build(), ZipOk, {}},
        {"100000 bytes", TZipBuilder().Stored("big", std::string(big.begin(), big.end())).Build(), ZipOk, big},
        {"name and extra field skipped", TZipBuilder().Add(withExtra).Build(), ZipOk, Bytes("xyz")},
        {"a flipped byte gives a CRC mismatch", flipped, ZipErrCrc, {}},
        // size field 4096 but 10 bytes of data and the directory behind them: the copy runs
        // into the directory and the CRC replaces its short-read code
        {"data cut short: the CRC replaces ZipErrInput", cutArchive, ZipErrCrc, {}},
        {"data cut short, CRC field 0", cutNoCrc, ZipErrInput, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TExtracted x = Extract(c.archive);
        EXPECT_EQ(x.Rc, c.rc);
        if (c.rc == ZipOk) {
            EXPECT_EQ(x.Out, c.out);
        }
    }
}

TEST(Extract, DataDescriptors)
{
    const std::vector<uint8_t> plain = Pattern(3000, 3);
    auto deflated = [&](bool signature) {
        TEntryLayout e = Deflated("d.bin", plain);
        e.Flags = 8;
        e.SizesInLocalHeader = false;
        e.Descriptor = true;
        e.DescriptorSignature = signature;
        return TZipBuilder().Add(e).Stored("next", "after").Build();
    };
    auto stored = [&](bool signature, const std::vector<uint8_t>& data) {
        TEntryLayout e;
        e.Name = "s.bin";
        e.Data = data;
        e.Flags = 8;
        e.SizesInLocalHeader = false;
        e.Descriptor = true;
        e.DescriptorSignature = signature;
        return TZipBuilder().Add(e).Stored("next", "after").Build();
    };
    // an entry whose CRC has the value of the descriptor signature
    const std::vector<uint8_t> sigCrc = BytesWithCrc(DataDescriptorSig);
    ASSERT_EQ(Crc32(sigCrc.data(), 4), DataDescriptorSig);

    std::vector<uint8_t> badDescriptor = deflated(true);
    badDescriptor[30 + 5 + plain.size() + 5 + 4] ^= 0xFF; // first CRC byte after the signature

    struct {
        const char* what;
        std::vector<uint8_t> archive;
        int32_t rc;
        std::vector<uint8_t> out;
    } cases[] = {
        {"deflated, descriptor with signature", deflated(true), ZipOk, plain},
        {"deflated, descriptor without signature", deflated(false), ZipOk, plain},
        {"deflated, descriptor CRC wrong", badDescriptor, ZipErrCrc, plain},
        {"stored, descriptor with signature", stored(true, plain), ZipOk, plain},
        {"stored, descriptor without signature", stored(false, plain), ZipOk, plain},
        {"stored, empty", stored(true, {}), ZipOk, {}},
        {"stored, CRC equal to the signature, with signature", stored(true, sigCrc), ZipOk, sigCrc},
        {"stored, CRC equal to the signature, without signature", stored(false, sigCrc), ZipOk, sigCrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TExtracted x = Extract(c.archive);
        EXPECT_EQ(x.Rc, c.rc);
        EXPECT_EQ(x.Out, c.out);
    }
}

TEST(Extract, StoredEntryWithDeferredSizes)
{
    // Stored data of more than one window, sizes only in the descriptor and the directory.
    const std::vector<uint8_t> plain = Pattern(40000, 5);
    TEntryLayout e;
    e.Name = "s.bin";
    e.Data = plain;
    e.Flags = 8;
    e.SizesInLocalHeader = false;
    e.Descriptor = true;
    TEntryLayout first;
    first.Name = "first";
    first.Data = Bytes("first entry");
    const std::vector<uint8_t> archive = TZipBuilder().Add(first).Add(e).Build();
    const int64_t offset = 30 + 5 + 11;

    // the central size given by the caller
    TExtracted x = Extract(archive, offset, static_cast<int32_t>(plain.size()));
    EXPECT_EQ(x.Rc, ZipOk);
    EXPECT_EQ(x.Out, plain);

    // not given: the driver finds it in the central directory
    x = Extract(archive, offset);
    EXPECT_EQ(x.Rc, ZipOk);
    EXPECT_EQ(x.Out, plain);

    // known nowhere (no directory behind the data): the copy runs out of input
    const std::vector<uint8_t> noDirectory(archive.begin(), archive.begin() + offset + 30 + 5 + 40000 + 16);
    x = Extract(noDirectory, offset);
    EXPECT_TRUE(x.Rc == ZipErrInput || x.Rc == ZipErrCrc) << x.Rc;

    // the same, shorter than one window: nothing was written, so ZipErrInput survives the CRC check
    e.Data = e.Plain = Bytes("short");
    const std::vector<uint8_t> shortArchive = TZipBuilder().Add(e).Build();
    x = Extract(std::vector<uint8_t>(shortArchive.begin(), shortArchive.begin() + 30 + 5 + 5 + 16));
    EXPECT_EQ(x.Rc, ZipErrInput);
}

TEST(Extract, CorruptDeflatedDataGiveACrcMismatch)
{
    const std::vector<uint8_t> plain = Pattern(1000, 9);
    struct {
        const char* what;
        size_t at; // offset in the deflate stream
        uint8_t mask;
    } cases[] = {
        {"a data byte", 5 + 500, 0x40},
        {"the stored length", 1, 0x01}, // no longer matches its complement: the inflater says ZipErrData
        {"the block type", 0, 0x06},    // reserved block type 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TEntryLayout e = Deflated("x", plain);
        e.Data[c.at] ^= c.mask;
        EXPECT_EQ(Extract(TZipBuilder().Add(e).Build()).Rc, ZipErrCrc);
    }
}

TEST(Extract, WriteFailureOnTheLastFlush)
{
    // every byte goes through the CRC, so the write failure is what the caller sees
    const std::vector<uint8_t> plain = Pattern(40000, 11);
    const std::vector<uint8_t> stored = TZipBuilder().Stored("s", std::string(plain.begin(), plain.end())).Build();
    // two stored deflate blocks: 32768 + 7232 bytes
    TEntryLayout d;
    d.Name = "d";
    d.Method = 8;
    d.Plain = plain;
    d.Data = DeflateStored({plain.begin(), plain.begin() + 32768});
    d.Data[0] = 0x00; // not the final block
    const std::vector<uint8_t> last = DeflateStored({plain.begin() + 32768, plain.end()});
    d.Data.insert(d.Data.end(), last.begin(), last.end());
    const std::vector<uint8_t> deflated = TZipBuilder().Add(d).Build();

    for (const auto& [what, archive] : {std::pair{"stored", stored}, std::pair{"deflated", deflated}}) {
        SCOPED_TRACE(what);
        keel::TMemoryStream in(archive);
        TRecordingStream out;
        out.WriteCapacity = static_cast<int64_t>(plain.size()) - 1;
        EXPECT_EQ(ZipExtractEntry(&in, &out), ZipErrWrite);
        EXPECT_EQ(out.Written().size(), plain.size() - 1);
    }
}

// The decoder's memory is kept from entry to entry on a thread: an entry whose
// matches reach before its first byte reads zeros there (and its CRC says so)
// whatever the entries before it left, for every method that may come before.
// The output goes to a stream of its own kind, so inflate runs through its window.
TEST(Extract, EachEntryFindsAFreshStateWhateverCameBefore)
{
    ziptest::TDeflateWriter reachBack;
    reachBack.FixedBlock(true).Literal('x').Match(5, 10).EndOfBlock();
    TEntryLayout zeros;
    zeros.Method = 8;
    zeros.Data = reachBack.Bytes();
    zeros.Plain = {'x', 0, 0, 0, 0, 0};

    const std::vector<uint8_t> fill = Pattern(40000, 3);
    TEntryLayout stored;
    stored.Data = stored.Plain = fill;
    ziptest::TDeflateWriter wrapping; // fills the window, wraps it, and ends halfway
    wrapping.StoredBlock(false, fill).StoredBlock(true, std::vector<uint8_t>(fill.begin(), fill.begin() + 9000));
    TEntryLayout deflated;
    deflated.Method = 8;
    deflated.Data = wrapping.Bytes();
    deflated.Plain = fill;
    deflated.Plain.insert(deflated.Plain.end(), fill.begin(), fill.begin() + 9000);
    TEntryLayout shrunk;
    shrunk.Method = 1;
    shrunk.Plain = fill;
    shrunk.Data = ziptest::Shrink(fill);
    const ziptest::TImplodeOptions implode;
    TEntryLayout imploded;
    imploded.Method = 6;
    imploded.Flags = ziptest::ImplodeFlags(implode);
    imploded.Plain = fill;
    imploded.Data = ziptest::Implode(fill, implode);
    TEntryLayout broken = deflated; // stops with a CRC error in the middle of its window
    broken.Data[20000] ^= 0x55;

    TZipBuilder zip;
    int n = 0;
    for (TEntryLayout e : {zeros, stored, zeros, deflated, zeros, shrunk, zeros, imploded, zeros, broken, zeros}) {
        e.Name = "e" + std::to_string(n++);
        zip.Add(std::move(e));
    }
    keel::TMemoryStream archive(zip.Build());
    TZipRec rec;
    n = 0;
    for (int32_t rc = ZipFirstEntry(&archive, rec); rc == ZipOk; rc = ZipNextEntry(rec), ++n) {
        SCOPED_TRACE(rec.EntryName);
        ziptest::TWriteLog out;
        const int32_t result = ZipExtractEntry(&archive, &out, rec);
        if (n == 9) {
            EXPECT_EQ(result, ZipErrCrc);
            continue;
        }
        EXPECT_EQ(result, ZipOk);
        if (n % 2 == 0)
            EXPECT_EQ(out.Bytes(), zeros.Plain);
        else
            EXPECT_EQ(out.Bytes().size(), n == 3 ? 49000u : fill.size());
    }
    EXPECT_EQ(n, 11);
}

// The central directory's compressed size bounds the data, and so does a local
// one that is given: data that go on past either fail, even by one byte and with
// the right CRC, through the window and straight into memory alike. Within them
// they extract, from a local size of 0 or one deferred to a descriptor too.
TEST(Extract, DataEndWithinTheCentralCompressedSize)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "entry " + std::to_string(i * 7919 % 1000) + " ";
    const std::vector<uint8_t> plain = Bytes(text);
    TEntryLayout deflated;
    deflated.Name = "d";
    deflated.Method = 8;
    deflated.Plain = plain;
    deflated.Data = ziptest::RawDeflate(plain);
    const auto length = static_cast<int64_t>(deflated.Data.size());
    const std::vector<uint8_t> archive = TZipBuilder().Add(deflated).Build();
    std::vector<uint8_t> localShort = archive; // the local compressed size one byte short
    for (int k = 0; k < 4; ++k)
        localShort[18 + k] = static_cast<uint8_t>((length - 1) >> 8 * k);
    // the archive cut right after the data: the bit reader looks past the stream's end
    const std::vector<uint8_t> cut(archive.begin(), archive.begin() + 30 + 1 + length);
    TEntryLayout deferred = deflated;
    deferred.Flags = 8;
    deferred.SizesInLocalHeader = false;
    deferred.Descriptor = true;
    const std::vector<uint8_t> withDescriptor = TZipBuilder().Add(deferred).Build();

    const std::vector<uint8_t> bytes = Pattern(5000, 21);
    std::vector<uint8_t> storedLocalZero = TZipBuilder().Stored("s", std::string(bytes.begin(), bytes.end())).Build();
    std::fill(storedLocalZero.begin() + 18, storedLocalZero.begin() + 22, 0); // compressed size only, no flag bit 3

    struct {
        const char* what;
        std::vector<uint8_t> archive;
        int64_t centralCompress;
        int32_t rc;
        std::vector<uint8_t> out; // when ZipOk
    } cases[] = {
        {"the data's own size", archive, length, ZipOk, plain},
        {"a central size beyond the data's end", archive, length + 100, ZipOk, plain},
        {"one byte short", archive, length - 1, ZipErrData, {}},
        {"one byte short, at the end of the stream", cut, length - 1, ZipErrData, {}},
        {"the local size one byte short", localShort, length, ZipErrData, {}},
        {"half the data", archive, length / 2, ZipErrCrc, {}},
        {"descriptor, the data's own size", withDescriptor, length, ZipOk, plain},
        {"descriptor, one byte short", withDescriptor, length - 1, ZipErrData, {}},
        {"stored, local compressed size 0", storedLocalZero, static_cast<int64_t>(bytes.size()), ZipOk, bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TZipRec rec;
        rec.CompressSize = c.centralCompress;
        rec.Size = static_cast<int64_t>(c.out.empty() ? plain.size() : c.out.size());
        std::vector<uint8_t> memory;
        EXPECT_EQ(ZipExtractEntryInMemory(c.archive, rec, memory), c.rc) << "into memory";
        keel::TMemoryStream in(c.archive);
        ziptest::TWriteLog window;
        EXPECT_EQ(ZipExtractEntry(&in, &window, rec), c.rc) << "through the window";
        if (c.rc == ZipOk) {
            EXPECT_EQ(memory, c.out);
            EXPECT_EQ(window.Bytes(), c.out);
        }
    }
}

// ---------------------------------------------------------------------------
// Extraction into files

TEST(ExtractToFile, CreatesTheMissingFolders)
{
    const std::string root = FreshFolder("folders");
    const std::vector<uint8_t> archive = TZipBuilder().Stored("a/b/c.txt", "nested").Build();
    keel::TMemoryStream in(archive);
    const std::string target = root + "\\a\\b\\c.txt";
    EXPECT_EQ(ZipExtractToFile(&in, target, 0), ZipOk);
    EXPECT_TRUE(std::filesystem::is_directory(NativeOf(root + "\\a")));
    EXPECT_TRUE(std::filesystem::is_directory(NativeOf(root + "\\a\\b")));
    EXPECT_EQ(ReadFile(target), Bytes("nested"));

    // the folders exist now: a second entry beside it is written all the same
    const std::vector<uint8_t> second = TZipBuilder().Stored("d.txt", "beside").Build();
    keel::TMemoryStream in2(second);
    EXPECT_EQ(ZipExtractToFile(&in2, root + "\\a\\b\\d.txt", 0), ZipOk);
    EXPECT_EQ(ReadFile(root + "\\a\\b\\d.txt"), Bytes("beside"));
}

TEST(ExtractToFile, ReplacesAnOlderFileWhole)
{
    const std::string root = FreshFolder("replace");
    const std::vector<uint8_t> older = Pattern(100000, 13);
    const std::vector<uint8_t> plain = Pattern(40000, 17);
    TEntryLayout empty;
    empty.Name = "e";
    struct {
        const char* what;
        std::vector<uint8_t> archive;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"stored entry", TZipBuilder().Stored("s", std::string(plain.begin(), plain.end())).Build(), plain},
        {"deflated entry", TZipBuilder().Add(Deflated("d", plain)).Build(), plain},
        // an empty entry writes nothing, yet must not leave the older contents behind
        {"empty entry", TZipBuilder().Add(empty).Build(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = root + "\\file.bin";
        WriteFile(target, older);
        keel::TMemoryStream in(c.archive);
        EXPECT_EQ(ZipExtractToFile(&in, target, 0), ZipOk);
        EXPECT_EQ(ReadFile(target), c.expected);
    }
}

TEST(ExtractToFile, TargetThatCannotBeOpened)
{
    const std::string root = FreshFolder("unopenable");
    WriteFile(root + "\\blocker", Bytes("a file where a folder should be"));
    std::filesystem::create_directories(NativeOf(root + "\\folder"));
    TEntryLayout empty;
    empty.Name = "e";
    struct {
        const char* what;
        std::vector<uint8_t> archive;
        std::string target;
    } cases[] = {
        {"empty entry, folder blocked by a file", TZipBuilder().Add(empty).Build(), root + "\\blocker\\x.txt"},
        {"empty entry, target is a folder", TZipBuilder().Add(empty).Build(), root + "\\folder"},
        {"stored entry, folder blocked by a file", TZipBuilder().Stored("s", "data").Build(),
         root + "\\blocker\\x.txt"},
        {"stored entry, target is a folder", TZipBuilder().Stored("s", "data").Build(), root + "\\folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keel::TMemoryStream in(c.archive);
        EXPECT_NE(ZipExtractToFile(&in, c.target, 0), ZipOk);
    }
    EXPECT_EQ(ReadFile(root + "\\blocker"), Bytes("a file where a folder should be"));
    EXPECT_TRUE(std::filesystem::is_directory(NativeOf(root + "\\folder")));
}
