// bzip2 and LZMA archives that other programs write at test time: Python's
// zipfile (seekable, and to an unseekable stream, with data descriptors) and 7-Zip
// (LZMA with and without its end marker). Every entry lists with the writer's
// method and extracts to its file's bytes, through streams and in memory.
#include "FileRig.h"
#include "KeelUnzip.h"
#include "LibraryMethods.h"
#include "PythonZipWriter.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The files to archive: text, noise, a long run, an empty file, a nested one, and
// 1.5 MiB of mixed data (several bzip2 blocks, many output buffers).
std::map<std::string, std::string> MakeInputs(const fs::path& dir)
{
    std::mt19937 rng(17);
    const auto text = [&](size_t size) {
        static const char* const words[] = {"the ", "bzip2 ", "lzma ", "entry ", "of ", "archive\n"};
        std::string s;
        while (s.size() < size)
            s += words[rng() % std::size(words)];
        return s;
    };
    const auto noise = [&](size_t size) {
        std::string s(size, '\0');
        for (char& c : s)
            c = static_cast<char>(rng());
        return s;
    };
    std::string mixed;
    while (mixed.size() < 1500000)
        mixed += text(60000) + noise(9000) + std::string(100000, 'z');
    const std::map<std::string, std::string> files = {
        {"text.txt", text(200000)}, {"noise.bin", noise(100000)},  {"run.bin", std::string(500000, 'r')},
        {"empty.txt", ""},          {"sub/nested.txt", text(900)}, {"mixed.bin", mixed},
    };
    for (const auto& [name, bytes] : files)
        rig::WriteFile(dir / name, bytes);
    return files;
}

struct TWriter {
    const char* Name;
    std::string Command; // run in the input folder; writes ../archive.zip
    uint16_t Method;     // of the entries that hold bytes
};

std::vector<TWriter> Writers()
{
    const std::string py = "python3 -c " + rig::Quote(ziptest::PythonZipWriter) + " ../archive.zip ";
    return {
        {"python_bzip2", py + "12 0", 12},
        {"python_bzip2_unseekable", py + "12 1", 12},
        {"python_lzma", py + "14 0", 14},
        {"python_lzma_unseekable", py + "14 1", 14},
        {"sevenzip_bzip2", "7z a -tzip -mm=BZip2 ../archive.zip * >/dev/null", 12},
        {"sevenzip_lzma", "7z a -tzip -mm=LZMA ../archive.zip * >/dev/null", 14},
        {"sevenzip_lzma_no_end_marker", "7z a -tzip -mm=LZMA:eos=off ../archive.zip * >/dev/null", 14},
    };
}

} // namespace

TEST(MethodPeers, PythonAnd7ZipArchives)
{
    InstallLibraryMethods();
    ASSERT_TRUE(rig::HaveTool("python3") && rig::HaveTool("7z")) << "python3 and 7z (p7zip-full) write the archives";
    for (const TWriter& w : Writers()) {
        SCOPED_TRACE(w.Name);
        const fs::path dir = rig::ScratchDir("method-peers", w.Name);
        const std::map<std::string, std::string> files = MakeInputs(dir / "input");
        ASSERT_EQ(rig::RunShell("cd " + rig::Quote((dir / "input").string()) + " && " + w.Command).Exit, 0);
        const std::string bytes = rig::ReadFile(dir / "archive.zip");
        const std::vector<uint8_t> archive(bytes.begin(), bytes.end());

        keel::TMemoryStream in(archive);
        TZipRec rec;
        size_t found = 0;
        for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec), ++found) {
            const auto file = files.find(rec.Entry.Name);
            ASSERT_NE(file, files.end()) << rec.Entry.Name;
            SCOPED_TRACE(file->first);
            // 7-Zip stores what does not shrink: noise, and nothing at all
            if (!file->second.empty() && file->first != "noise.bin") {
                EXPECT_EQ(rec.Entry.Method, w.Method);
            }
            keel::TMemoryStream out;
            EXPECT_EQ(ZipExtractEntry(&in, &out, rec), ZipOk);
            EXPECT_TRUE(out.View() == file->second) << out.View().size() << " bytes";
            std::vector<uint8_t> memory;
            EXPECT_EQ(ZipExtractEntryInMemory(archive, rec, memory), ZipOk);
            EXPECT_TRUE(std::string(memory.begin(), memory.end()) == file->second);
        }
        EXPECT_EQ(found, files.size());
        ZipCloseEntries(rec);
    }
}
