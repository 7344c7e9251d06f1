// Hostile archives end with a clear result in bounded time and memory: an entry
// whose data go on past its declared size, entries that share one compressed
// stream (an overlapping zip bomb), and names of 32,767 levels or of nothing but
// separators. tests/quillon runs the same archives through the command line
// under a memory limit.
#include "BoundsArchives.h"
#include "Extractor.h"
#include "FileRig.h"
#include "KeelUnzip.h"
#include "RawDeflate.h"
#include "WriteLog.h"
#include "ZipBuilder.h"
#include "keel/MemoryStream.h"
#include "keel/SafeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ziptest::DeepName;
using ziptest::NamedArchive;
using ziptest::OverlapArchive;
using ziptest::OversizeArchive;
using ziptest::QuotedOverlapArchive;
using ziptest::Set32;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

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
        {"a, 65,532 backslashes and b", "a" + std::string(65532, '\\') + "b", "name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        keel::TMemoryStream archive(NamedArchive(c.name));
        TZipRec rec;
        ASSERT_EQ(ZipFirstEntry(&archive, rec), ZipOk);
        std::vector<TEntryOutcome> outcomes;
        TExtractOptions options;
        options.OnEntry = [&](const TZipEntry&, const TEntryOutcome& outcome) { outcomes.push_back(outcome); };
        ExtractEntries(archive, {&rec.Entry}, dir.string(), keel::TPathForm::Native, options);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].Failure, TExtractFailure::Refused);
        EXPECT_NE(outcomes[0].Reason.find(c.reason), std::string::npos) << outcomes[0].Reason;
        EXPECT_TRUE(fs::is_empty(dir));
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
    TEntryLayout e;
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
