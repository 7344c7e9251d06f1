// Archives beyond the 32-bit fields: zip64 records and extra fields as Python's
// zipfile and Info-ZIP zip write them, 70,000 entries, a prefixed archive, local
// headers past 2 GiB and one entry of more than 4 GiB. Made at test time by
// make_zip64_archives.py; every entry must equal what Info-ZIP unzip extracts.
#include "KeelUnzip.h"
#include "LegacySupport.h"
#include "ZipBuilder.h"
#include "keel/FileStream.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the archive script into `dir`; returns the archive names it printed.
std::vector<std::string> MakeArchives(const fs::path& dir, const std::string& which = "")
{
    fs::remove_all(dir);
    const ziptest::TToolRun run =
        ziptest::RunTool("python3 '" + std::string(QUILLON_ZIP64_SCRIPT) + "' '" + dir.string() + "' " + which);
    EXPECT_EQ(run.Status, 0);
    std::vector<std::string> names;
    std::istringstream lines(std::string(run.Output.begin(), run.Output.end()));
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

// An output that only counts bytes: large entries are checked by their CRC.
class TCountingSink final : public keel::TStream {
public:
    int64_t Count = 0;
    int64_t Size() override { return Count; }
    int64_t Seek(int64_t) override { return Count; }
    int64_t Position() override { return Count; }
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override
    {
        Count += count;
        return count;
    }
};

} // namespace

TEST(Zip64Peers, EveryEntryEqualsWhatUnzipExtracts)
{
    const fs::path dir = fs::path(QUILLON_TEST_TMP) / "zip64";
    const std::vector<std::string> archives = MakeArchives(dir);
    ASSERT_EQ(archives.size(), 8u);
    for (const std::string& name : archives) {
        SCOPED_TRACE(name);
        const std::string archive = (dir / name).string();
        // unzip -p writes every file entry, in directory order, one after the other;
        // unzip -Z1 names them (folders end in '/')
        const ziptest::TToolRun unzip = ziptest::RunTool("unzip -p '" + archive + "'");
        ASSERT_TRUE(unzip.Status == 0 || unzip.Status == 1) << unzip.Status; // 1: it warns of prefixed data
        const ziptest::TToolRun names = ziptest::RunTool("unzip -Z1 '" + archive + "'");
        std::string expectedNames;
        std::istringstream lines(std::string(names.Output.begin(), names.Output.end()));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.back() != '/')
                expectedNames += line + "\n";

        keel::TFileStream stream(archive, keel::TFileMode::OpenRead);
        TZipRec rec;
        int64_t entries = 0;
        std::string ours;
        std::string ourNames;
        int32_t rc = ZipFirstEntry(&stream, rec);
        for (; rc == ZipOk; rc = ZipNextEntry(rec)) {
            ++entries;
            keel::TMemoryStream out;
            ASSERT_EQ(ZipExtractEntry(&stream, &out, rec), ZipOk) << rec.EntryName;
            ours += out.View();
            std::string path = rec.EntryName;
            std::replace(path.begin(), path.end(), '\\', '/');
            ourNames += path + "\n";
        }
        EXPECT_EQ(rc, ZipErrNoEntry);
        EXPECT_FALSE(rec.CountDisagrees);
        EXPECT_EQ(ourNames, expectedNames);
        EXPECT_TRUE(ours == std::string(unzip.Output.begin(), unzip.Output.end()))
            << ours.size() << " bytes, unzip " << unzip.Output.size();
        if (name == "many.zip") {
            EXPECT_EQ(entries, 70000);
        }
        if (name == "offset2g.zip") {
            EXPECT_GT(rec.HeaderOffset, int64_t{1} << 31);
        }
    }
}

TEST(Zip64Peers, EntryOfMoreThanFourGiB)
{
    const fs::path dir = fs::path(QUILLON_TEST_TMP) / "zip64-big";
    ASSERT_EQ(MakeArchives(dir, "big"), std::vector<std::string>{"big.zip"});
    const std::string archive = (dir / "big.zip").string();
    keel::TFileStream stream(archive, keel::TFileMode::OpenRead);
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    const int64_t size = (int64_t{64} << 26) + 3;
    EXPECT_EQ(rec.Size, size);
    TCountingSink sink;
    EXPECT_EQ(ZipExtractEntry(&stream, &sink, rec), ZipOk); // the CRC of all of it matched
    EXPECT_EQ(sink.Count, size);
    EXPECT_EQ(ZipNextEntry(rec), ZipErrNoEntry);
}

TEST(Directory, WalksByTheDirectorysSizeWhateverTheCountSays)
{
    const std::string good = ziptest::TZipBuilder().Stored("a", "1").Stored("b", "22").Stored("c", "333").BuildString();
    const size_t end = good.size() - EndRecordLen;
    const struct {
        const char* what;
        uint16_t count;
        bool disagrees;
    } cases[] = {
        {"the right count", 3, false},
        {"a count of 1 for 3", 1, true},
        {"a count of 0", 0, true},
        {"a count of 7", 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string archive = good;
        archive[end + 8] = archive[end + 10] = static_cast<char>(c.count);
        archive[end + 9] = archive[end + 11] = static_cast<char>(c.count >> 8);
        keel::TMemoryStream stream(archive);
        TZipRec rec;
        std::string names;
        int32_t rc = ZipFirstEntry(&stream, rec);
        for (; rc == ZipOk; rc = ZipNextEntry(rec))
            names += rec.EntryName;
        EXPECT_EQ(rc, ZipErrNoEntry);
        EXPECT_EQ(names, "abc");
        EXPECT_EQ(rec.CountDisagrees, c.disagrees);
    }
}

TEST(Directory, PrefixedDataAndLargeOffsets)
{
    const std::string plain = ziptest::TZipBuilder().Stored("a", "first").Stored("b", "second").BuildString();
    // 1000 bytes of a program before the archive, offsets as written for the archive alone
    const std::string prefixed = std::string(1000, 'P') + plain;
    keel::TMemoryStream stream(prefixed);
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&stream, rec), ZipOk);
    EXPECT_EQ(rec.PrefixLen, 1000);
    EXPECT_EQ(rec.HeaderOffset, 1000);
    keel::TMemoryStream out;
    EXPECT_EQ(ZipExtractEntry(&stream, &out, rec), ZipOk);
    EXPECT_EQ(out.View(), "first");
    ASSERT_EQ(ZipNextEntry(rec), ZipOk);
    keel::TMemoryStream out2;
    EXPECT_EQ(ZipExtractEntry(&stream, &out2, rec), ZipOk);
    EXPECT_EQ(out2.View(), "second");

    // A local header offset of 0xFFFFFFFF is an offset, not "not found"; with no
    // zip64 field to replace it, it points past the stream and reads as damage.
    std::vector<uint8_t> bytes = ziptest::TZipBuilder().Stored("far", "x").Build();
    const size_t central = bytes.size() - EndRecordLen - (CentralHeaderLen + 3);
    for (int k = 0; k < 4; ++k)
        bytes[central + 42 + k] = 0xFF;
    keel::TMemoryStream far(std::move(bytes));
    EXPECT_EQ(ZipFindEntry(&far, "far"), int64_t{0xFFFFFFFF});
    EXPECT_EQ(ZipFindEntry(&far, "near"), ZipNotFound);
    TZipRec found;
    ASSERT_EQ(ZipFindEntry(&far, "far", found), ZipOk);
    keel::TMemoryStream none;
    EXPECT_EQ(ZipExtractEntry(&far, &none, found), ZipErrData);
    EXPECT_EQ(none.Size(), 0);
}
