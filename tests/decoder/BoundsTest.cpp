// Hostile archives end with a clear result in bounded time and memory: an entry
// whose data go on past its declared size, entries that share one compressed
// stream (an overlapping zip bomb), and names of 32,767 levels or of nothing but
// separators. The command line runs them under a memory limit.
#include "ExtractToFile.h"
#include "FileRig.h"
#include "KeelUnzip.h"
#include "RawDeflate.h"
#include "WriteLog.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"
#include "keel/SafeFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ziptest::TEntrySpec;
using ziptest::TZipBuilder;

namespace {

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> 8 * k);
}

// 64 MiB of zeros deflated (about 64 KB), declared as 1000 bytes.
std::vector<uint8_t> OversizeArchive()
{
    TEntrySpec e;
    e.Name = "bomb.bin";
    e.Method = 8;
    e.Data = ziptest::RawDeflate(std::vector<uint8_t>(64 << 20, 0), 1);
    e.Plain = std::vector<uint8_t>(1000, 0);
    return TZipBuilder().Add(e).Build();
}

// One entry of 32 MiB of zeros, then two more central headers naming the same
// local header and data: 96 MiB out of one stream.
std::vector<uint8_t> OverlapArchive()
{
    TEntrySpec e;
    e.Name = "one";
    e.Method = 8;
    e.Plain = std::vector<uint8_t>(32 << 20, 0);
    e.Data = ziptest::RawDeflate(e.Plain, 1);
    std::vector<uint8_t> bytes = TZipBuilder().Add(e).Build();
    const size_t end = bytes.size() - EndRecordLen;
    const size_t central = Get32(bytes, end + 16);
    const std::vector<uint8_t> header(bytes.begin() + static_cast<ptrdiff_t>(central),
                                      bytes.begin() + static_cast<ptrdiff_t>(end));
    std::vector<uint8_t> record(bytes.begin() + static_cast<ptrdiff_t>(end), bytes.end());
    bytes.resize(end);
    for (const char* name : {"two", "thr"}) {
        std::vector<uint8_t> copy = header;
        std::copy(name, name + 3, copy.begin() + CentralHeaderLen);
        bytes.insert(bytes.end(), copy.begin(), copy.end());
    }
    record[8] = record[10] = 3;
    Set32(record, 12, static_cast<uint32_t>(header.size() * 3));
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// Entries that each quote the next one's local header in a stored deflate block,
// so that every entry's stream runs on through all those after it to one shared
// final stream of `payload` zeros: `entries` times the payload out of a small
// archive. The local headers give the true sizes; the central directory gives
// each a compressed size of `centralCompress` (0, or 5: the quote's block header
// alone, ending where the next header begins), so that its ranges lie apart.
std::vector<uint8_t> QuotedOverlapArchive(int entries, size_t payload, uint32_t centralCompress)
{
    const std::vector<uint8_t> zeros(payload, 0);
    struct TEntry {
        std::string Name;
        uint32_t Crc, CompressSize, Size;
    };
    std::vector<TEntry> list(static_cast<size_t>(entries));
    // from the last entry to the first: each one's data begin with the next one's header
    std::vector<uint8_t> data = ziptest::RawDeflate(zeros, 1); // the last entry's data: the shared stream
    uint32_t crc = static_cast<uint32_t>(crc32(0, zeros.data(), static_cast<uInt>(zeros.size())));
    uint32_t size = static_cast<uint32_t>(payload);
    for (int i = entries - 1; i >= 0; --i) {
        TEntry& e = list[static_cast<size_t>(i)];
        e = {"e" + std::to_string(1000 + i), crc, static_cast<uint32_t>(data.size()), size};
        std::vector<uint8_t> local; // this entry's local header, then its data
        ziptest::Put32(local, LocalHeaderSig);
        ziptest::Put16(local, 20);
        ziptest::Put16(local, 0);
        ziptest::Put16(local, 8);
        ziptest::Put32(local, 0);
        ziptest::Put32(local, e.Crc);
        ziptest::Put32(local, e.CompressSize);
        ziptest::Put32(local, e.Size);
        ziptest::Put16(local, static_cast<uint32_t>(e.Name.size()));
        ziptest::Put16(local, 0);
        ziptest::PutBytes(local, e.Name);
        local.insert(local.end(), data.begin(), data.end());
        if (i == 0) {
            data = std::move(local);
            break;
        }
        // the previous entry's data: a stored block quoting this header, then this entry's data
        const auto quote = static_cast<uint32_t>(LocalHeaderLen + e.Name.size());
        std::vector<uint8_t> previous = {0x00}; // not the final block, stored
        ziptest::Put16(previous, quote);
        ziptest::Put16(previous, ~quote & 0xFFFF);
        previous.insert(previous.end(), local.begin(), local.end());
        crc = static_cast<uint32_t>(crc32_combine(crc32(0, local.data(), quote), crc, size));
        size += quote;
        data = std::move(previous);
    }
    std::vector<uint8_t> bytes = std::move(data); // every local header and the shared stream
    const auto directoryStart = static_cast<uint32_t>(bytes.size());
    uint32_t offset = 0;
    for (const TEntry& e : list) {
        ziptest::Put32(bytes, CentralHeaderSig);
        ziptest::Put16(bytes, 20);
        ziptest::Put16(bytes, 20);
        ziptest::Put16(bytes, 0);
        ziptest::Put16(bytes, 8);
        ziptest::Put32(bytes, 0);
        ziptest::Put32(bytes, e.Crc);
        ziptest::Put32(bytes, centralCompress);
        ziptest::Put32(bytes, e.Size);
        ziptest::Put16(bytes, static_cast<uint32_t>(e.Name.size()));
        for (int k = 0; k < 4; ++k)
            ziptest::Put16(bytes, 0); // extra and comment lengths, disk, internal attributes
        ziptest::Put32(bytes, 0);
        ziptest::Put32(bytes, offset);
        ziptest::PutBytes(bytes, e.Name);
        offset += static_cast<uint32_t>(LocalHeaderLen + e.Name.size()) + 5;
    }
    const auto directorySize = static_cast<uint32_t>(bytes.size()) - directoryStart;
    ziptest::Put32(bytes, EndRecordSig);
    ziptest::Put32(bytes, 0);
    ziptest::Put16(bytes, static_cast<uint32_t>(entries));
    ziptest::Put16(bytes, static_cast<uint32_t>(entries));
    ziptest::Put32(bytes, directorySize);
    ziptest::Put32(bytes, directoryStart);
    ziptest::Put16(bytes, 0);
    return bytes;
}

std::vector<uint8_t> NamedArchive(const std::string& name)
{
    return TZipBuilder().Stored(name, "data").Build();
}

std::string DeepName()
{
    std::string name;
    for (int i = 0; i < 32766; ++i)
        name += "a/";
    return name + "x";
}

struct TLimitedRun {
    int Exit = -1;
    long MaxRssKb = 0;
    std::string Err;
};

// Runs a shell command in a child whose address space is limited (not under the
// sanitizers, which reserve terabytes of it) and returns its exit and peak memory.
TLimitedRun RunLimited(const std::string& command, const fs::path& errFile)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlimit limit{400L << 20, 400L << 20};
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        const std::string line = "timeout 60 " + command + " >/dev/null 2>'" + errFile.string() + "'";
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    TLimitedRun run;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.MaxRssKb = usage.ru_maxrss;
    std::ifstream err(errFile);
    run.Err.assign(std::istreambuf_iterator<char>(err), {});
    return run;
}

} // namespace

TEST(Bounds, NoEntryYieldsMoreThanItsDeclaredSize)
{
    keel::TMemoryStream archive(OversizeArchive());
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&archive, rec), ZipOk);
    keel::TMemoryStream out;
    EXPECT_EQ(ZipExtractEntry(&archive, &out, rec), ZipErrOverrun);
    EXPECT_EQ(out.Size(), 1000);
    // from the local header alone the same limit holds
    keel::TMemoryStream local;
    archive.Seek(rec.HeaderOffset);
    EXPECT_EQ(ZipExtractEntry(&archive, &local), ZipErrOverrun);
    EXPECT_EQ(local.Size(), 1000);
}

TEST(Bounds, EntriesSharingOneStreamAreRefusedAsABomb)
{
    keel::TMemoryStream archive(OverlapArchive());
    TZipRec rec;
    std::vector<std::pair<std::string, int32_t>> results;
    for (int32_t rc = ZipFirstEntry(&archive, rec); rc == ZipOk; rc = ZipNextEntry(rec)) {
        keel::TMemoryStream out;
        results.emplace_back(rec.EntryName, ZipExtractEntry(&archive, &out, rec));
    }
    EXPECT_EQ(results, (std::vector<std::pair<std::string, int32_t>>{
                           {"one", ZipOk}, {"two", ZipErrOverlap}, {"thr", ZipErrOverlap}}));
    // entries that lie apart are never taken for a bomb, in any order of the directory
    const std::vector<uint8_t> apart = TZipBuilder().Stored("a", "1").Stored("b", "").Stored("c", "333").Build();
    keel::TMemoryStream plain(apart);
    for (int32_t rc = ZipFirstEntry(&plain, rec); rc == ZipOk; rc = ZipNextEntry(rec))
        EXPECT_FALSE(rec.Entry.Overlaps) << rec.EntryName;
}

// Central sizes that keep the ranges apart do not let an entry read on into the
// next one: each stops within a few bytes, straight into memory as through the
// window, long before its payload.
TEST(Bounds, EntriesQuotingTheNextHeaderStopAtTheirCentralSize)
{
    constexpr size_t Payload = 1 << 20;
    for (uint32_t centralCompress : {0u, 5u}) {
        SCOPED_TRACE(centralCompress);
        keel::TMemoryStream archive(QuotedOverlapArchive(50, Payload, centralCompress));
        // the local sizes are true: from the local header alone the first entry extracts
        keel::TMemoryStream first;
        archive.Seek(0);
        ASSERT_EQ(ZipExtractEntry(&archive, &first), ZipOk);
        ASSERT_EQ(first.Size(), static_cast<int64_t>(Payload + 49 * 35));

        TZipRec rec;
        int entries = 0;
        int64_t produced = 0;
        for (int32_t rc = ZipFirstEntry(&archive, rec); rc == ZipOk; rc = ZipNextEntry(rec), ++entries) {
            SCOPED_TRACE(rec.EntryName);
            EXPECT_FALSE(rec.Entry.Overlaps);
            std::vector<uint8_t> memory;
            EXPECT_NE(ZipExtractEntryInMemory(archive.Vector(), rec, memory), ZipOk) << "into memory";
            ziptest::TWriteLog window;
            EXPECT_NE(ZipExtractEntry(&archive, &window, rec), ZipOk) << "through the window";
            produced += static_cast<int64_t>(memory.size() + window.Bytes().size());
        }
        EXPECT_EQ(entries, 50);
        EXPECT_LT(produced, 64 << 10);
    }
}

TEST(Bounds, DeepAndSeparatorOnlyNamesAreRefusedWithAClearText)
{
    const fs::path dir = fs::path(QUILLON_TEST_TMP) / "bounds-names";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const struct {
        const char* what;
        std::string name;
        const char* reason;
    } cases[] = {
        {"32,766 levels", DeepName(), "name too long"},
        {"a and 65,533 backslashes", "a" + std::string(65533, '\\'), "name too long"},
        {"a file name that is a folder name", "data\\", "no file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keel::TMemoryStream archive(NamedArchive(c.name));
        TZipRec rec;
        ASSERT_EQ(ZipFirstEntry(&archive, rec), ZipOk); // holding data, it is no folder entry
        keel::TDestination destination(dir.string());
        std::string reason;
        EXPECT_EQ(ZipExtractToFile(&archive, destination, rec.EntryName, rec, &reason), ZipErrRefused);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

TEST(Bounds, QuillonTestEndsEveryCaseInBoundedMemory)
{
    const fs::path dir = fs::path(QUILLON_TEST_TMP) / "bounds-cli";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const struct {
        const char* file;
        std::vector<uint8_t> bytes;
        int testExit; // quillon test decodes without writing, where a name does no harm
    } cases[] = {
        {"oversize.zip", OversizeArchive(), 1},
        {"overlap.zip", OverlapArchive(), 1},
        {"quoted.zip", QuotedOverlapArchive(200, 16 << 20, 0), 1},
        {"deep.zip", NamedArchive(DeepName()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path zip = dir / c.file;
        std::ofstream(zip, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const TLimitedRun test =
            RunLimited("'" + std::string(QUILLON_BIN) + "' test '" + zip.string() + "'", dir / "test.err");
        EXPECT_EQ(test.Exit, c.testExit) << test.Err;
        EXPECT_LT(test.MaxRssKb, 300 << 10);
    }
}

// An entry extracted into memory (ZipExtractEntryInMemory) takes room for its
// central size, not for a larger local one: 4 MiB of data whose local header
// claims 3.75 GiB.
TEST(Bounds, MemoryTakenFollowsTheCentralSizeNotALargerLocalOne)
{
    std::vector<uint8_t> plain(4 << 20);
    std::mt19937 random(17);
    for (uint8_t& b : plain)
        b = static_cast<uint8_t>(random()); // incompressible: the stream is as long as the data
    TEntrySpec e;
    e.Name = "claims.bin";
    e.Method = 8;
    e.Data = ziptest::RawDeflate(plain);
    e.Plain = plain;
    std::vector<uint8_t> bytes = TZipBuilder().Add(e).Build();
    Set32(bytes, 22, 0xF0000000); // the local uncompressed size

    const rig::TChildRun run = rig::RunInChild([&] {
        keel::TMemoryStream in(bytes);
        TZipRec rec;
        std::vector<uint8_t> out;
        const bool ok = ZipFirstEntry(&in, rec) == ZipOk && ZipExtractEntryInMemory(bytes, rec, out) == ZipOk &&
                        out.size() == plain.size();
        return ok ? 0 : 1;
    });
    EXPECT_EQ(run.Exit, 0);
    EXPECT_LT(run.AddedRssKiB, 256L << 10);
}
