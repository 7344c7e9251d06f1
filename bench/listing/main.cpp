// Listing speed: walks the central directory of an archive of 65,000 entries
// through keel's file stream and times it beside `unzip -l` and `zipinfo` of the
// same archive (whole processes, same run, best of several runs).
//
//   bench_listing [ARCHIVE]    without ARCHIVE, writes (once) a 65,000-entry archive
//                              into the temporary folder and uses it
//   bench_listing --walk ARCHIVE   one walk only, for strace -c or callgrind
#include "BenchCommon.h"
#include "Crc32.h"
#include "KeelUnzip.h"
#include "ZipBuilder.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Counts folder entries as well as files. MakeArchive stops adding names at this number and writes
// it into the two 16-bit counts of the end record, so a value above 65,535 would no longer fit
// there.
constexpr int32_t EntryCount = 65000; // near the 65,535 that the end record can count
constexpr int Runs = 5;

using bench::TClock;

// ---- archive generator -------------------------------------------------------

using ziptest::Put16;
using ziptest::Put32;
using ziptest::PutBytes;

// The folder tree of a plausible source distribution: top folders, modules, leaves.
std::vector<std::string> MakeFolders()
{
    const char* tops[] = {"src", "include", "tests", "docs", "assets", "tools", "third_party", "locale"};
    const char* leaves[] = {"core", "detail", "io", "net", "util"};
    std::vector<std::string> folders;
    // Each top folder gives 1 + 16 * (1 + 5) = 97 names, so the eight give 776. A parent is pushed
    // before its children, and every name ends in a slash, which is how MakeArchive later tells
    // folders from files.
    for (const char* top : tops) {
        const std::string topName = std::string("quillon-sample/") + top + "/";
        folders.push_back(topName);
        for (int m = 0; m < 16; ++m) {
            char module[32];
            std::snprintf(module, sizeof module, "module_%02d/", m);
            folders.push_back(topName + module);
            for (const char* leaf : leaves)
                folders.push_back(topName + module + leaf + "/");
        }
    }
    return folders;
}

// EntryCount stored entries, folder entries included, written the way zip -r lays
// them out (each entry with a 9-byte "UT" extra field).
std::vector<uint8_t> MakeArchive(int32_t& fileEntries)
{
    const std::vector<std::string> folders = MakeFolders();
    const char* extensions[] = {".cpp", ".h", ".txt", ".png", ".json", ".md"};
    std::vector<std::string> names = folders;
    // The folders are already in the list, so the loop adds 65,000 - 776 = 64,224 files. They are
    // dealt out in turn: file 775 lands in the last folder and file 776 in the first again. The
    // number in the name keeps names unique within a folder.
    for (int32_t i = 0; static_cast<int32_t>(names.size()) < EntryCount; ++i) {
        const std::string& folder = folders[static_cast<size_t>(i) % folders.size()];
        char file[64];
        std::snprintf(file, sizeof file, "file_%05d_%s%s", i, i % 3 ? "handler" : "widget", extensions[i % 6]);
        names.push_back(folder + file);
    }
    // Folder entries are left out because main compares this figure with the number of entries the
    // walk reports.
    fileEntries = EntryCount - static_cast<int32_t>(folders.size());

    const uint32_t dosDateTime = 0x5A8C6000;
    std::vector<uint8_t> out;
    std::vector<uint8_t> central;
    for (const std::string& name : names) {
        const bool folder = name.back() == '/';
        const std::string content = folder ? "" : "contents of " + name + "\n";
        const uint32_t crc =
            Crc32(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
        // Taken before the local header is appended, since the central record must point at the
        // header's first byte.
        const auto offset = static_cast<uint32_t>(out.size());
        const auto size = static_cast<uint32_t>(content.size());
        const auto nameLen = static_cast<uint32_t>(name.size());
        Put32(out, LocalHeaderSig);
        Put16(out, folder ? 20 : 10); // version needed
        Put16(out, 0);                // flags
        Put16(out, 0);                // stored
        Put32(out, dosDateTime);
        Put32(out, crc);
        // Compressed and uncompressed size are the same number because the entry is stored.
        Put32(out, size);
        Put32(out, size);
        Put16(out, nameLen);
        Put16(out, 9); // extra field: "UT" with the modification time
        PutBytes(out, name);
        // The nine bytes announced above are a 2-byte tag, a 2-byte length, one flag byte and a
        // 4-byte time; the length of 5 covers only the last two. The flag value 1 says that the
        // modification time alone is present.
        Put16(out, 0x5455);
        Put16(out, 5);
        out.push_back(1);
        Put32(out, 1744459200);
        PutBytes(out, content);

        // The central record is built in the same pass but in its own buffer, because the
        // directory has to follow the last entry's data. Its sizes, CRC and name must agree with
        // the local header above.
        Put32(central, CentralHeaderSig);
        Put16(central, 0x031E); // made by Unix, 3.0
        Put16(central, folder ? 20 : 10);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, dosDateTime);
        Put32(central, crc);
        Put32(central, size);
        Put32(central, size);
        Put16(central, nameLen);
        Put16(central, 9);
        Put16(central, 0);                                  // comment length
        Put16(central, 0);                                  // disk number start
        Put16(central, folder ? 0 : 1);                     // internal attributes: text
        // The upper 16 bits hold the mode: 0x41ED is octal 040755, a directory, and 0x81A4 is
        // octal 0100644, a regular file. The 0x10 in the low byte is the DOS folder bit.
        Put32(central, folder ? 0x41ED0010u : 0x81A40000u); // external: Unix mode, DOS folder bit
        Put32(central, offset);
        PutBytes(central, name);
        Put16(central, 0x5455);
        Put16(central, 5);
        central.push_back(1);
        Put32(central, 1744459200);
    }
    // Must be read before the directory is appended; afterwards the size would give the
    // directory's end instead of its start.
    const auto centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, EndRecordSig);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, EntryCount);
    Put16(out, EntryCount);
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

// ---- measurements ------------------------------------------------------------

struct TWalk {
    int32_t Files = 0;
    // The code that ended the walk. ZipErrNoEntry means the directory was read to its end;
    // anything else means the walk stopped early.
    int32_t LastResult = 0;
    int64_t TotalSize = 0;
};

// Opens the archive anew on every call, so each timed walk includes opening and closing the file.
TWalk WalkDirectory(const std::string& path)
{
    keel::TFileStream archive(path, keel::TFileMode::OpenRead);
    TWalk walk;
    TZipRec rec;
    int32_t rc = ZipFirstEntry(&archive, rec);
    for (; rc == ZipOk; rc = ZipNextEntry(rec)) {
        ++walk.Files;
        walk.TotalSize += rec.Size + static_cast<int64_t>(rec.EntryName.size());
    }
    ZipCloseEntries(rec);
    walk.LastResult = rc;
    return walk;
}

// A negative time marks a run that gave no result. Otherwise the last column is the time over our
// walk's: 50 ms against 10 ms prints 5.00x.
void PrintRow(const char* what, double seconds, double ours)
{
    if (seconds < 0) {
        std::printf("%-34s %10s\n", what, "(not run)");
        return;
    }
    std::printf("%-34s %10.2f ms   %6.2fx\n", what, seconds * 1000, seconds / ours);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--walk") {
        const TWalk walk = WalkDirectory(argv[2]);
        std::printf("%d file entries, walk ended with %d\n", walk.Files, walk.LastResult);
        return walk.LastResult == ZipErrNoEntry ? 0 : 1;
    }
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_listing [ARCHIVE]\n       bench_listing --walk ARCHIVE\n");
        return 2;
    }

    std::string archive;
    // Stays -1 for an archive given by the user, whose entry count is unknown, and so turns off
    // the count check below.
    int32_t expectedFiles = -1;
    if (argc == 2) {
        archive = argv[1];
    } else {
        archive = keel::NativePath(keel::TempPath() + "quillon-listing-65000.zip");
        // The archive is generated even when the file is already there, because this call is also
        // what sets expectedFiles.
        bench::WriteUnlessSameSize(archive, MakeArchive(expectedFiles));
    }

    const TWalk walk = WalkDirectory(archive); // also warms the page cache
    if (walk.LastResult != ZipErrNoEntry || (expectedFiles >= 0 && walk.Files != expectedFiles)) {
        std::fprintf(stderr, "bench_listing: %s: walk ended with %d after %d file entries\n", archive.c_str(),
                     walk.LastResult, walk.Files);
        return 1;
    }

    const double ours = bench::BestOf(Runs, [&] {
        const TClock::time_point start = TClock::now();
        const TWalk w = WalkDirectory(archive);
        // A walk that counts differently from the first one yields -1 instead of a time, so a
        // short walk cannot pass as a fast one.
        return w.Files == walk.Files ? bench::Seconds(TClock::now() - start) : -1;
    });
    if (ours < 0)
        return 1;

    const std::string quillon = bench::SelfFolder() + "/quillon";
    // These three times cover whole processes, start-up and printing included, while our walk runs
    // inside this one.
    const double quillonList = bench::BestProcess(Runs, {quillon, "list", archive});
    const double unzipList = bench::BestProcess(Runs, {"unzip", "-l", archive});
    const double zipinfo = bench::BestProcess(Runs, {"zipinfo", archive});

    std::printf("archive %s: %d file entries\n", archive.c_str(), walk.Files);
    std::printf("best of %d runs; ratio = time / our walk (above 1: we are faster)\n", Runs);
    PrintRow("ZipFirstEntry/ZipNextEntry walk", ours, ours);
    PrintRow("quillon list (whole process)", quillonList, ours);
    PrintRow("unzip -l (whole process)", unzipList, ours);
    PrintRow("zipinfo (whole process)", zipinfo, ours);
    // A tool that could not be run leaves a negative time, which would make the quotient
    // meaningless. Its absence does not change the exit code.
    if (unzipList > 0 && quillonList > 0)
        std::printf("unzip -l / quillon list: %.2fx\n", unzipList / quillonList);
    return 0;
}
