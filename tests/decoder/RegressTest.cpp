// Replays every saved fuzz crasher (tests/data/regress/) and every fuzz seed the way
// the fuzz target drives them: each must end in result codes, without a crash,
// a sanitizer report or a broken invariant.
#include "../fuzz/WalkArchive.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code missing; // a missing folder replays nothing, which fails below
    for (const auto& item : fs::directory_iterator(folder, missing))
        if (item.is_regular_file() && item.path().filename() != "README.md")
            files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReplayFolder(const fs::path& folder)
{
    const std::vector<fs::path> inputs = InputsIn(folder);
    ASSERT_FALSE(inputs.empty()) << "nothing to replay in " << folder;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        const std::vector<uint8_t> bytes = ReadFile(input);
        const fuzzwalk::TWalkReport report = fuzzwalk::WalkArchive(bytes.data(), bytes.size());
        EXPECT_EQ(report.Fault, "");
    }
}

} // namespace

TEST(Regress, SavedCrashersGiveResultCodes)
{
    ReplayFolder(fs::path(QUILLON_TEST_DATA) / "regress");
}

TEST(Regress, FuzzSeedsGiveResultCodes)
{
    ReplayFolder(fs::path(QUILLON_TEST_DATA).parent_path() / "fuzz" / "corpus");
}

// A directory offset of 2 GiB or more is a negative position: nothing is read there,
// rather than the header at 0 being listed over and over.
TEST(Regress, DirectoryOffsetPastTwoGiBListsNothing)
{
    const std::vector<uint8_t> bytes = ReadFile(fs::path(QUILLON_TEST_DATA) / "regress" / "dir-offset-2gib.zip");
    keel::TMemoryStream archive(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    TZipRec rec;
    EXPECT_EQ(ZipFirstEntry(&archive, rec), ZipErrCentral);
    EXPECT_EQ(rec.EntryIndex, 1);
    EXPECT_EQ(ZipNextEntry(rec), ZipErrCentral);
    EXPECT_EQ(rec.EntryIndex, 2);
}
