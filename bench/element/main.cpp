// Speed of the UnZip element on an archive of 65,000 entries (small files):
// - listing: doLoadZip with every text built and sent (names, detail lines,
//   summary), timed in the process and as `quillon info`, beside `unzip -l` and
//   `zipinfo` of the same archive;
// - extracting: doUnZipAll into an empty folder, its worker handing every progress
//   value to a waiting window thread as in the programs, beside `unzip -o -qq`
//   into an empty folder;
// - memory: the process's peak and held memory while the element holds one
//   listing (its receivers sharing the rows, as the programs' list and table do),
//   per file entry above what the process held before it; and the peak of
//   `quillon info`, per file entry;
// all in the same run, best of several runs each.
//
//   bench_element [--extract-only | --list-only] [ARCHIVE]
//       without ARCHIVE, writes (once) a 65,000-entry archive into the temporary
//       folder and uses it; --extract-only runs one doUnZipAll and nothing else
//       (for strace -c or perf record of the extraction alone); --list-only leaves
//       the extraction out (an archive of a million entries)
#include "BenchCommon.h"
#include "Crc32.h"
#include "KeelUnzip.h"
#include "core/Container.h"
#include "core/Runtime.h"
#include "keel/Application.h"
#include "keel/FileSystem.h"
#include "wvUnZIP.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr int EntryCount = 65000; // near the 65,535 that the end record can count
constexpr int Runs = 5;

using bench::TClock;

// ---- archive -----------------------------------------------------------------------------------

class TWriter {
public:
    std::vector<uint8_t> Bytes;
    void U16(uint32_t v)
    {
        Bytes.push_back(static_cast<uint8_t>(v));
        Bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Text(const std::string& s) { Bytes.insert(Bytes.end(), s.begin(), s.end()); }
};

// Entry names as zip -r writes a source tree: each folder entry before its files;
// 40 projects of 8 folders with 4 subfolders each.
std::vector<std::string> MakeNames()
{
    const char* kinds[] = {"src", "lib", "test", "doc", "res", "build", "script", "data"};
    const char* extensions[] = {".c", ".h", ".py", ".txt", ".png", ".xml", ".json"};
    std::vector<std::string> names;
    int file = 0;
    for (int project = 0; static_cast<int>(names.size()) < EntryCount; ++project) {
        const std::string root = "project" + std::to_string(project) + "/";
        names.push_back(root);
        for (const char* kind : kinds) {
            for (int sub = 0; sub < 4 && static_cast<int>(names.size()) < EntryCount; ++sub) {
                const std::string folder = root + kind + "/part" + std::to_string(sub) + "/";
                names.push_back(folder);
                for (int i = 0; i < 50 && static_cast<int>(names.size()) < EntryCount; ++i, ++file)
                    names.push_back(folder + "item_" + std::to_string(file) + extensions[file % 7]);
            }
        }
    }
    return names;
}

// Stored entries, each with a 9-byte "UT" extra field; a varied date per entry.
std::vector<uint8_t> MakeArchive(int& files)
{
    const std::vector<std::string> names = MakeNames();
    TWriter local;
    TWriter central;
    files = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const bool folder = name.back() == '/';
        files += folder ? 0 : 1;
        const std::string content = folder ? "" : std::string(i % 3000, static_cast<char>('a' + i % 26));
        const uint32_t crc =
            Crc32(reinterpret_cast<const uint8_t*>(content.data()), static_cast<int32_t>(content.size()));
        const uint32_t dosDate = (44u << 9 | (1 + i % 12) << 5 | (1 + i % 28));
        const uint32_t dosTime = ((i % 24) << 11 | (i % 60) << 5 | (i % 30));
        const auto offset = static_cast<uint32_t>(local.Bytes.size());
        const auto size = static_cast<uint32_t>(content.size());
        for (TWriter* w : {&local, &central}) {
            const bool isCentral = w == &central;
            w->U32(isCentral ? CentralHeaderSig : LocalHeaderSig);
            if (isCentral)
                w->U16(0x031E); // made by: Unix, 3.0
            w->U16(10);         // version needed
            w->U16(0);          // flags
            w->U16(0);          // stored
            w->U32(dosDate << 16 | dosTime);
            w->U32(crc);
            w->U32(size);
            w->U32(size);
            w->U16(static_cast<uint32_t>(name.size()));
            w->U16(9); // extra field length
            if (isCentral) {
                w->U16(0);                                  // comment length
                w->U16(0);                                  // disk number start
                w->U16(0);                                  // internal attributes
                w->U32(folder ? 0x41ED0010u : 0x81A40000u); // Unix mode; DOS folder bit
                w->U32(offset);
            }
            w->Text(name);
            w->U16(0x5455); // "UT": modification time
            w->U16(5);
            w->Bytes.push_back(1);
            w->U32(1715089508);
            if (!isCentral)
                w->Text(content);
        }
    }
    TWriter& out = local;
    const auto centralOffset = static_cast<uint32_t>(out.Bytes.size());
    out.Bytes.insert(out.Bytes.end(), central.Bytes.begin(), central.Bytes.end());
    out.U32(EndRecordSig);
    out.U16(0);
    out.U16(0);
    out.U16(static_cast<uint32_t>(names.size()));
    out.U16(static_cast<uint32_t>(names.size()));
    out.U32(static_cast<uint32_t>(central.Bytes.size()));
    out.U32(centralOffset);
    out.U16(0);
    return std::move(out.Bytes);
}

// ---- the element, wired as a program wires it -----------------------------------------------------

// Keeps the last value that reached it, as a list box, table or status bar keeps
// it: the rows of a listing shared, a text as it came.
class TSink : public core::TElement {
public:
    core::TData Value;
    void doText(core::TData& value, uint16_t) { Value = value; }
    std::string Text() const { return Value.ToText(); }
    size_t Rows() const { return Value.Kind == core::TDataKind::Rows ? Value.Rows->Count() : 0; }
};

class TListingContainer : public core::TContainer {
public:
    TSink* Names;
    TSink* Details;
    TSink* Status;
    TSink* Errors;
    TWVUnZip* UnZip;

    TListingContainer()
    {
        Names = Add<TSink>();
        Details = Add<TSink>();
        Status = Add<TSink>();
        Errors = Add<TSink>();
        UnZip = Add<TWVUnZip>();
        UnZip->Mode = TUnZipMode::Folder;
        core::Link(UnZip->onLoadZIP, Names, &TSink::doText);
        core::Link(UnZip->onAllInfo, Details, &TSink::doText);
        core::Link(UnZip->onStatusInfo, Status, &TSink::doText);
        core::Link(UnZip->onError, Errors, &TSink::doText);
    }
};

// One doLoadZip on a fresh element; false when the listing is not what it should be.
bool ListOnce(const std::string& archive, int files, double& seconds)
{
    TListingContainer c;
    core::TData path = core::TData::FromText(archive);
    const TClock::time_point start = TClock::now();
    c.UnZip->doLoadZip(path, 0);
    seconds = bench::Seconds(TClock::now() - start);
    return c.Errors->Text().empty() && c.UnZip->FileCount == files && c.Details->Rows() == static_cast<size_t>(files) &&
           c.Names->Rows() == static_cast<size_t>(files) && !c.Status->Text().empty();
}

// Ends the window thread's loop when the extraction's last progress value (0) comes.
class TProgressEnd : public core::TElement {
public:
    int64_t Last = -1;
    void doProgress(core::TData& value, uint16_t)
    {
        Last = value.ToInt();
        if (Last == 0)
            keel::TApplication::Instance()->Quit();
    }
};

size_t FilesBelow(const std::string& folder)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// One doUnZipAll into an empty folder while this thread runs the window loop;
// false when not every file was written.
bool ExtractOnce(const std::string& archive, const std::string& folder, int files, double& seconds)
{
    std::filesystem::remove_all(folder);
    TProgressEnd end; // outlives the container, which joins the worker
    TListingContainer c;
    core::Link(c.UnZip->onProgress, &end, &TProgressEnd::doProgress);
    core::TData path = core::TData::FromText(archive);
    c.UnZip->doLoadZip(path, 0);
    core::TData destination = core::TData::FromText(folder);
    const TClock::time_point start = TClock::now();
    c.UnZip->doUnZipAll(destination, 0);
    keel::TApplication::Instance()->Run();
    seconds = bench::Seconds(TClock::now() - start);
    return c.Errors->Text().empty() && end.Last == 0 && FilesBelow(folder) == static_cast<size_t>(files);
}

// unzip -o -qq into an empty folder, best of runs.
double BestUnzip(int runs, const std::string& archive, const std::string& folder)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove_all(folder);
        const double s = bench::TimeProcess({"unzip", "-o", "-qq", archive, "-d", folder});
        if (s < 0)
            return -1;
        best = best < 0 ? s : std::min(best, s);
    }
    return best;
}

// ---- memory -----------------------------------------------------------------------------------

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 where there is none.
int64_t StatusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stoll(line.substr(field.size() + 1));
    return -1;
}

struct TMemory {
    int64_t Before = -1; // KiB held before the listing
    int64_t Peak = -1;   // KiB at the peak, the listing's building included
    int64_t Held = -1;   // KiB held while the listing is held
};

// One listing held by its receivers: the process's memory before, at its peak and
// while held. Runs first, so the peak is this listing's.
TMemory ListingMemory(const std::string& archive, int& files)
{
    TMemory m;
    m.Before = StatusKiB("VmRSS");
    TListingContainer c;
    core::TData path = core::TData::FromText(archive);
    c.UnZip->doLoadZip(path, 0);
    files = c.UnZip->FileCount;
    m.Peak = StatusKiB("VmHWM");
    m.Held = StatusKiB("VmRSS");
    return m;
}

// The peak memory of a whole process in KiB (its output to /dev/null); -1 when it
// could not run, failed, or the system does not say.
int64_t ProcessPeakKiB(const std::vector<std::string>& argv)
{
#ifdef __linux__
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
#else
    (void)argv;
    return -1;
#endif
}

void PrintMemory(const char* what, int64_t kib, int64_t baseKiB, int files)
{
    if (kib < 0 || baseKiB < 0 || files <= 0) {
        std::printf("%-40s %10s\n", what, "(not known)");
        return;
    }
    std::printf("%-40s %9.1f MB   %6.1f bytes per entry\n", what, static_cast<double>(kib) / 1024,
                static_cast<double>(kib - baseKiB) * 1024 / files);
}

void PrintRow(const char* what, double seconds, double unzipList)
{
    if (seconds < 0) {
        std::printf("%-40s %10s\n", what, "(not run)");
        return;
    }
    if (unzipList > 0)
        std::printf("%-40s %9.1f ms   %5.2fx\n", what, seconds * 1000, seconds / unzipList);
    else
        std::printf("%-40s %9.1f ms\n", what, seconds * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    const bool extractOnly = argc > 1 && std::string_view(argv[1]) == "--extract-only";
    const bool listOnly = argc > 1 && std::string_view(argv[1]) == "--list-only";
    if (extractOnly || listOnly) {
        --argc;
        ++argv;
    }
    if (argc > 2) {
        std::fprintf(stderr, "usage: bench_element [--extract-only | --list-only] [ARCHIVE]\n");
        return 2;
    }
    std::string archive;
    int files = -1;
    if (argc == 2) {
        archive = argv[1];
    } else {
        archive = keel::NativePath(keel::TempPath() + "quillon-element-65000.zip");
        bench::WriteUnlessSameSize(archive, MakeArchive(files));
    }

    keel::TApplication app; // the listing lets it process messages every 100 entries
    core::RunStartStep();
    // the first listing: its memory, and the count of a given archive's files
    const TMemory memory = ListingMemory(archive, files);
    const std::string folder = keel::NativePath(keel::TempPath() + "quillon-element-out");
    if (extractOnly) {
        double s = 0;
        if (!ExtractOnce(archive, folder, files, s)) {
            std::fprintf(stderr, "bench_element: %s: the extraction is incomplete\n", folder.c_str());
            return 1;
        }
        std::printf("UnZip element doUnZipAll (in process): %.1f ms\n", s * 1000);
        return 0;
    }
    double element = -1;
    for (int i = 0; i < Runs + 1; ++i) { // the first run warms the page cache
        double s = 0;
        if (!ListOnce(archive, files, s)) {
            std::fprintf(stderr, "bench_element: %s: the listing is incomplete\n", archive.c_str());
            return 1;
        }
        if (i > 0)
            element = element < 0 ? s : std::min(element, s);
    }

    const double info = bench::BestProcess(Runs, {bench::SelfFolder() + "/quillon", "info", archive});
    const int64_t infoPeak = ProcessPeakKiB({bench::SelfFolder() + "/quillon", "info", archive});
    const double unzipList = bench::BestProcess(Runs, {"unzip", "-l", archive});
    const double zipinfo = bench::BestProcess(Runs, {"zipinfo", archive});

    constexpr int ExtractRuns = 3;
    double extract = -1;
    for (int i = 0; i < (listOnly ? 0 : ExtractRuns); ++i) {
        double s = 0;
        if (!ExtractOnce(archive, folder, files, s)) {
            std::fprintf(stderr, "bench_element: %s: the extraction is incomplete\n", folder.c_str());
            return 1;
        }
        extract = extract < 0 ? s : std::min(extract, s);
    }
    const double unzipExtract = listOnly ? -1 : BestUnzip(ExtractRuns, archive, folder);
    std::filesystem::remove_all(folder);

    std::printf("archive %s: %d file entries\n", archive.c_str(), files);
    std::printf("best of %d runs; ratio = time / unzip -l (below 1: faster than unzip -l)\n", Runs);
    PrintRow("UnZip element doLoadZip (in process)", element, unzipList);
    PrintRow("quillon info (whole process)", info, unzipList);
    PrintRow("unzip -l (whole process)", unzipList, unzipList);
    PrintRow("zipinfo (whole process)", zipinfo, unzipList);
    std::printf("memory of one listing held; per entry: above the %.1f MB held before it\n",
                static_cast<double>(memory.Before) / 1024);
    PrintMemory("UnZip element, peak (in process)", memory.Peak, memory.Before, files);
    PrintMemory("UnZip element, held (in process)", memory.Held, memory.Before, files);
    PrintMemory("quillon info, peak (whole process)", infoPeak, 0, files);
    if (listOnly)
        return 0;
    std::printf("extracting into an empty folder, best of %d runs; ratio = time / unzip -o -qq\n", ExtractRuns);
    PrintRow("UnZip element doUnZipAll (in process)", extract, unzipExtract);
    PrintRow("unzip -o -qq (whole process)", unzipExtract, unzipExtract);
    return 0;
}
