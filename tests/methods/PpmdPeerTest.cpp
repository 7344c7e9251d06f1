// PPMd archives that 7-Zip writes at test time, with small and large orders and
// models: 8 MiB of varied text fills a 1 MiB model many times over, so the model
// restarts (restoration 0) or cuts itself down (1, which 7-Zip's -mx=9 chooses).
// Every entry extracts to its file's bytes, through streams and in memory; each
// PPMd entry's header says what the options asked for.
#include "FileRig.h"
#include "KeelUnzip.h"
#include "LibraryMethods.h"
#include "PpmdMethod.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Varied text: lines of words from a large made-up vocabulary, and numbers.
std::string VariedText(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> words(3000);
    for (std::string& w : words) {
        const size_t length = 2 + rng() % 9;
        for (size_t i = 0; i < length; ++i)
            w += static_cast<char>('a' + rng() % 26);
    }
    std::string s;
    s.reserve(size + 100);
    while (s.size() < size) {
        const uint32_t r = rng();
        if (r % 11 == 0)
            s += std::to_string(rng() % 100000);
        else
            s += words[(r >> 8) % (r % 3 == 0 ? 200 : words.size())]; // some words far more often
        s += r % 13 == 0 ? ".\n" : " ";
    }
    s.resize(size);
    return s;
}

// Binary records: a counter, a small value, a tag and a little noise, so that
// every byte value occurs and the data still shrink.
std::string Records(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s;
    for (uint32_t i = 0; s.size() < size; ++i) {
        const uint32_t value = rng() % 1000;
        const char record[12] = {static_cast<char>(i),
                                 static_cast<char>(i >> 8),
                                 static_cast<char>(i >> 16),
                                 0,
                                 static_cast<char>(value),
                                 static_cast<char>(value >> 8),
                                 static_cast<char>(0xFE),
                                 static_cast<char>(rng()),
                                 static_cast<char>(i % 7),
                                 0,
                                 0,
                                 static_cast<char>(0x80)};
        s.append(record, sizeof record);
    }
    s.resize(size);
    return s;
}

std::map<std::string, std::string> MakeInputs(const fs::path& dir)
{
    const std::map<std::string, std::string> files = {
        {"varied.txt", VariedText(8u << 20, 1)},
        {"records.bin", Records(1500000, 2)},
        {"short.txt", VariedText(3000, 3)},
        {"empty.txt", ""},
        {"one.txt", "x"},
    };
    for (const auto& [name, bytes] : files)
        rig::WriteFile(dir / name, bytes);
    return files;
}

struct TSetting {
    const char* Options;
    unsigned Order, Megabytes, Restore; // what the entries' headers must say
};

} // namespace

TEST(PpmdPeers, SevenZipArchives)
{
    InstallLibraryMethods();
    ASSERT_TRUE(rig::HaveTool("7z")) << "7z (p7zip-full) writes the archives";
    const fs::path dir = rig::ThisTestDir("ppmd-peers");
    const std::map<std::string, std::string> files = MakeInputs(dir / "input");
    const TSetting settings[] = {
        {"-mo=2 -mmem=1m", 2, 1, 0},
        {"-mo=16 -mmem=1m", 16, 1, 0},
        {"-mx=9 -mo=8 -mmem=1m", 8, 1, 1},
        {"-mo=8 -mmem=16m", 8, 16, 0},
    };
    for (const TSetting& setting : settings) {
        SCOPED_TRACE(setting.Options);
        const fs::path zip = dir / "archive.zip";
        fs::remove(zip);
        ASSERT_EQ(rig::RunShell("cd " + rig::Quote((dir / "input").string()) + " && 7z a -tzip -mm=PPMd " +
                                setting.Options + " " + rig::Quote(zip.string()) + " * >/dev/null")
                      .Exit,
                  0);
        const std::string bytes = rig::ReadFile(zip);
        const std::vector<uint8_t> archive(bytes.begin(), bytes.end());

        keel::TMemoryStream in(archive);
        TZipRec rec;
        size_t found = 0, ppmd = 0;
        for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec), ++found) {
            const auto file = files.find(rec.Entry.Name);
            ASSERT_NE(file, files.end()) << rec.Entry.Name;
            SCOPED_TRACE(file->first);
            if (rec.Entry.Method == MethodPpmd) {
                ++ppmd;
                // the data's first 2 bytes, after the local header's name and extra field
                const size_t at = static_cast<size_t>(rec.HeaderOffset);
                const size_t data =
                    at + 30 + (archive[at + 26] | archive[at + 27] << 8) + (archive[at + 28] | archive[at + 29] << 8);
                const unsigned header = archive[data] | archive[data + 1] << 8;
                EXPECT_EQ((header & 15) + 1, setting.Order);
                EXPECT_EQ((header >> 4 & 255) + 1, setting.Megabytes);
                EXPECT_EQ(header >> 12, setting.Restore);
            }
            keel::TMemoryStream out;
            EXPECT_EQ(ZipExtractEntry(&in, &out, rec), ZipOk);
            EXPECT_TRUE(out.View() == file->second) << out.View().size() << " bytes";
            std::vector<uint8_t> memory;
            EXPECT_EQ(ZipExtractEntryInMemory(archive, rec, memory), ZipOk);
            EXPECT_TRUE(std::string(memory.begin(), memory.end()) == file->second);
        }
        EXPECT_EQ(found, files.size());
        EXPECT_EQ(ppmd, 3u); // 7-Zip stores the empty and the 1-byte file: PPMd would make them larger
        ZipCloseEntries(rec);
    }
}
