// Hostile archives end with a clear result in bounded time and memory: an entry
// whose data go on past its declared size, entries that share one compressed
// stream (an overlapping zip bomb), and names of 32,767 levels or of nothing but
// separators. The command line runs them under a memory limit.
#include "KeelUnzip.h"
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
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ziptest::TEntrySpec;
using ziptest::TZipBuilder;

namespace {

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& plain)
{
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, plain.size()));
    z.next_in = const_cast<uint8_t*>(plain.data());
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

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
    e.Data = RawDeflate(std::vector<uint8_t>(64 << 20, 0));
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
    e.Data = RawDeflate(e.Plain);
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
        EXPECT_FALSE(rec.Overlaps) << rec.EntryName;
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
