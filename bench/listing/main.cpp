// Listing speed: walks the central directory of an archive of 65,000 entries
// through keel's file stream and times it beside `unzip -l` and `zipinfo` of the
// same archive (whole processes, same run, best of several runs).
//
//   bench_listing [ARCHIVE]    without ARCHIVE, writes (once) a 65,000-entry archive
//                              into the temporary folder and uses it
//   bench_listing --walk ARCHIVE   one walk only, for strace -c or callgrind
#include "Crc32.h"
#include "KeelUnzip.h"
#include "keel/FileStream.h"
#include "keel/FileSystem.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t EntryCount = 65000; // near the 65,535 that the end record can count
constexpr int Runs = 5;

using TClock = std::chrono::steady_clock;

// ---- archive generator -------------------------------------------------------

void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

void PutBytes(std::vector<uint8_t>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
}

// The folder tree of a plausible source distribution: top folders, modules, leaves.
std::vector<std::string> MakeFolders()
{
    const char* tops[] = {"src", "include", "tests", "docs", "assets", "tools", "third_party", "locale"};
    const char* leaves[] = {"core", "detail", "io", "net", "util"};
    std::vector<std::string> folders;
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
    for (int32_t i = 0; static_cast<int32_t>(names.size()) < EntryCount; ++i) {
        const std::string& folder = folders[static_cast<size_t>(i) % folders.size()];
        char file[64];
        std::snprintf(file, sizeof file, "file_%05d_%s%s", i, i % 3 ? "handler" : "widget", extensions[i % 6]);
        names.push_back(folder + file);
    }
    fileEntries = EntryCount - static_cast<int32_t>(folders.size());

    const uint32_t dosDateTime = 0x5A8C6000;
    std::vector<uint8_t> out;
    std::vector<uint8_t> central;
    for (const std::string& name : names) {
        const bool folder = name.back() == '/';
        const std::string content = folder ? "" : "contents of " + name + "\n";
        const uint32_t crc =
            Crc32(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
        const auto offset = static_cast<uint32_t>(out.size());
        const auto size = static_cast<uint32_t>(content.size());
        const auto nameLen = static_cast<uint32_t>(name.size());
        PutU32(out, LocalHeaderSig);
        PutU16(out, folder ? 20 : 10); // version needed
        PutU16(out, 0);                // flags
        PutU16(out, 0);                // stored
        PutU32(out, dosDateTime);
        PutU32(out, crc);
        PutU32(out, size);
        PutU32(out, size);
        PutU16(out, nameLen);
        PutU16(out, 9); // extra field: "UT" with the modification time
        PutBytes(out, name);
        PutU16(out, 0x5455);
        PutU16(out, 5);
        out.push_back(1);
        PutU32(out, 1744459200);
        PutBytes(out, content);

        PutU32(central, CentralHeaderSig);
        PutU16(central, 0x031E); // made by Unix, 3.0
        PutU16(central, folder ? 20 : 10);
        PutU16(central, 0);
        PutU16(central, 0);
        PutU32(central, dosDateTime);
        PutU32(central, crc);
        PutU32(central, size);
        PutU32(central, size);
        PutU16(central, nameLen);
        PutU16(central, 9);
        PutU16(central, 0);                                  // comment length
        PutU16(central, 0);                                  // disk number start
        PutU16(central, folder ? 0 : 1);                     // internal attributes: text
        PutU32(central, folder ? 0x41ED0010u : 0x81A40000u); // external: Unix mode, DOS folder bit
        PutU32(central, offset);
        PutBytes(central, name);
        PutU16(central, 0x5455);
        PutU16(central, 5);
        central.push_back(1);
        PutU32(central, 1744459200);
    }
    const auto centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    PutU32(out, EndRecordSig);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, EntryCount);
    PutU16(out, EntryCount);
    PutU32(out, static_cast<uint32_t>(central.size()));
    PutU32(out, centralOffset);
    PutU16(out, 0);
    return out;
}

// ---- measurements ------------------------------------------------------------

struct TWalk {
    int32_t Files = 0;
    int32_t LastResult = 0;
    int64_t TotalSize = 0;
};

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

double Seconds(TClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs a program with its output sent to /dev/null; the wall time of the whole
// process, or a negative value when it could not run or failed.
double TimeProcess(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const TClock::time_point start = TClock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double s = Seconds(TClock::now() - start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

double BestOf(double (*measure)(const std::vector<std::string>&), const std::vector<std::string>& argv)
{
    double best = -1;
    for (int i = 0; i < Runs; ++i) {
        const double s = measure(argv);
        if (s < 0)
            return -1;
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

std::string SelfFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/'));
}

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
    int32_t expectedFiles = -1;
    if (argc == 2) {
        archive = argv[1];
    } else {
        archive = keel::NativePath(keel::TempPath() + "quillon-listing-65000.zip");
        std::vector<uint8_t> bytes = MakeArchive(expectedFiles);
        if (!keel::FileExists(archive) || std::ifstream(archive, std::ios::binary | std::ios::ate).tellg() !=
                                              static_cast<std::streamoff>(bytes.size())) {
            std::ofstream(archive, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }

    const TWalk walk = WalkDirectory(archive); // also warms the page cache
    if (walk.LastResult != ZipErrNoEntry || (expectedFiles >= 0 && walk.Files != expectedFiles)) {
        std::fprintf(stderr, "bench_listing: %s: walk ended with %d after %d file entries\n", archive.c_str(),
                     walk.LastResult, walk.Files);
        return 1;
    }

    double ours = -1;
    for (int i = 0; i < Runs; ++i) {
        const TClock::time_point start = TClock::now();
        const TWalk w = WalkDirectory(archive);
        const double s = Seconds(TClock::now() - start);
        if (w.Files != walk.Files)
            return 1;
        ours = ours < 0 ? s : std::min(ours, s);
    }

    const std::string quillon = SelfFolder() + "/quillon";
    const double quillonList = BestOf(TimeProcess, {quillon, "list", archive});
    const double unzipList = BestOf(TimeProcess, {"unzip", "-l", archive});
    const double zipinfo = BestOf(TimeProcess, {"zipinfo", archive});

    std::printf("archive %s: %d file entries\n", archive.c_str(), walk.Files);
    std::printf("best of %d runs; ratio = time / our walk (above 1: we are faster)\n", Runs);
    PrintRow("ZipFirstEntry/ZipNextEntry walk", ours, ours);
    PrintRow("quillon list (whole process)", quillonList, ours);
    PrintRow("unzip -l (whole process)", unzipList, ours);
    PrintRow("zipinfo (whole process)", zipinfo, ours);
    if (unzipList > 0 && quillonList > 0)
        std::printf("unzip -l / quillon list: %.2fx\n", unzipList / quillonList);
    return 0;
}
