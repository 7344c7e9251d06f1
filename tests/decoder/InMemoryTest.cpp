// ZipExtractEntryInMemory gives what ZipExtractEntry gives on streams, result and
// bytes alike, for every entry: from the walk's record and from a bare local
// header offset, whole and with one byte damaged anywhere.
#include "KeelUnzip.h"
#include "RawDeflate.h"
#include "ZipBuilder.h"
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

std::string Describe(int32_t rc, const std::vector<uint8_t>& bytes)
{
    return std::to_string(rc) + " with " + std::to_string(bytes.size()) + " bytes";
}

// Every difference between the two ways over the entries of `archive`; empty when none.
std::string CompareEntries(const std::vector<uint8_t>& archive)
{
    std::string faults;
    const auto compare = [&](const std::string& what, int32_t streamRc, const std::vector<uint8_t>& streamBytes,
                             int32_t memoryRc, const std::vector<uint8_t>& memoryBytes) {
        if (streamRc != memoryRc || streamBytes != memoryBytes)
            faults += what + ": streams " + Describe(streamRc, streamBytes) + ", in memory " +
                      Describe(memoryRc, memoryBytes) + "\n";
    };
    keel::TMemoryStream in(archive);
    TZipRec rec;
    for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec)) {
        keel::TMemoryStream stream;
        const int32_t streamRc = ZipExtractEntry(&in, &stream, rec);
        std::vector<uint8_t> memory = {1, 2, 3}; // emptied first
        const int32_t memoryRc = ZipExtractEntryInMemory(archive, rec, memory);
        compare(rec.EntryName, streamRc, stream.Vector(), memoryRc, memory);

        keel::TMemoryStream bare;
        in.Seek(rec.HeaderOffset);
        const int32_t bareRc = ZipExtractEntry(&in, &bare);
        const int32_t bareMemoryRc = ZipExtractEntryInMemory(archive, rec.HeaderOffset, memory);
        compare(rec.EntryName + " from its local header", bareRc, bare.Vector(), bareMemoryRc, memory);
    }
    return faults;
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fuzz seeds, the saved crashers and the example: every method, descriptors,
// zip64, overlapping entries.
std::vector<fs::path> SampleArchives()
{
    const fs::path data = QUILLON_TEST_DATA;
    std::vector<fs::path> files = {data / "example.zip"};
    for (const fs::path& folder : {data / "regress", data.parent_path() / "fuzz" / "corpus"})
        for (const auto& item : fs::directory_iterator(folder))
            if (item.path().extension() == ".zip")
                files.push_back(item.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Text long enough for inflate's memory loop to run its fast rounds.
std::vector<uint8_t> LongText()
{
    std::string text;
    for (int i = 0; i < 6000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the long entry\n";
    return {text.begin(), text.end()};
}

} // namespace

TEST(InMemory, GivesWhatStreamsGiveForEveryEntry)
{
    const std::vector<fs::path> files = SampleArchives();
    ASSERT_GT(files.size(), 20u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(CompareEntries(ReadBytes(file)), "");
    }
}

TEST(InMemory, GivesWhatStreamsGiveWithOneByteDamaged)
{
    for (const fs::path& file : SampleArchives()) {
        const std::vector<uint8_t> archive = ReadBytes(file);
        for (size_t at = 0; at < archive.size(); ++at) {
            SCOPED_TRACE(file.filename().string() + ", byte " + std::to_string(at));
            std::vector<uint8_t> damaged = archive;
            damaged[at] ^= 0xFF;
            ASSERT_EQ(CompareEntries(damaged), "");
        }
    }
}

// A deflated entry that the memory loop decodes, then damaged every few bytes of
// its data, where the loop gives up and the block decoder takes over.
TEST(InMemory, LongDeflatedEntryWholeAndDamaged)
{
    const std::vector<uint8_t> plain = LongText();
    ziptest::TEntryLayout entry;
    entry.Name = "long.txt";
    entry.Method = 8;
    entry.Plain = plain;
    entry.Data = ziptest::RawDeflate(plain);
    const std::vector<uint8_t> archive = ziptest::TZipBuilder().Add(entry).Stored("after", "next").Build();

    std::vector<uint8_t> out;
    keel::TMemoryStream in(archive);
    TZipRec rec;
    ASSERT_EQ(ZipFirstEntry(&in, rec), ZipOk);
    ASSERT_EQ(ZipExtractEntryInMemory(archive, rec, out), ZipOk);
    EXPECT_EQ(out, plain);
    EXPECT_EQ(CompareEntries(archive), "");

    constexpr size_t DataStart = 30 + 8; // the local header and the name
    for (size_t at = DataStart; at < DataStart + entry.Data.size(); at += 61) {
        SCOPED_TRACE("data byte " + std::to_string(at - DataStart));
        std::vector<uint8_t> damaged = archive;
        damaged[at] ^= 0x5A;
        EXPECT_EQ(CompareEntries(damaged), "");
    }
}
