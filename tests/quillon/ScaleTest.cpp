// A million entries: list and test walk the directory without holding it, so
// their memory stays within a fixed bound whatever the entry count. Peak memory
// is what the kernel counted for the process (not timed: a loaded machine changes
// nothing here).
#include "QuillonRig.h"

#include <cstdio>

using namespace qrig;

namespace {

constexpr uint32_t EntryCount = 1000000;

void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

int EntryName(uint32_t i, char (&name)[32])
{
    return std::snprintf(name, sizeof name, "d%03u/f%07u.txt", i / 1000, i);
}

// An archive of EntryCount empty stored files in a thousand folders, with the
// zip64 end records that a count beyond 65,535 needs, as Python's zipfile writes
// them. Written piece by piece, so that this process stays small: a child's peak
// memory begins with what its parent held when it started.
void WriteMillionEntryArchive(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string header;
    char name[32];
    uint64_t offset = 0;
    for (uint32_t i = 0; i < EntryCount; ++i) {
        const int nameLen = EntryName(i, name);
        header.clear();
        Put(header, 0x04034B50, 4);
        Put(header, 20, 2);         // version needed
        Put(header, 0, 2 + 2);      // flags, method: stored
        Put(header, 0x5A8C6000, 4); // 2025-04-12 12:00:00
        Put(header, 0, 4 + 4 + 4);  // CRC, sizes
        Put(header, static_cast<uint64_t>(nameLen), 2);
        Put(header, 0, 2);
        header.append(name, static_cast<size_t>(nameLen));
        std::fwrite(header.data(), 1, header.size(), file);
        offset += header.size();
    }
    const uint64_t directoryStart = offset;
    uint64_t local = 0;
    for (uint32_t i = 0; i < EntryCount; ++i) {
        const int nameLen = EntryName(i, name);
        header.clear();
        Put(header, 0x02014B50, 4);
        Put(header, 20, 2); // made by
        Put(header, 20, 2); // version needed
        Put(header, 0, 2 + 2);
        Put(header, 0x5A8C6000, 4);
        Put(header, 0, 4 + 4 + 4);
        Put(header, static_cast<uint64_t>(nameLen), 2);
        Put(header, 0, 2 + 2 + 2 + 2 + 4); // extra, comment, disk, internal and external attributes
        Put(header, local, 4);
        header.append(name, static_cast<size_t>(nameLen));
        std::fwrite(header.data(), 1, header.size(), file);
        offset += header.size();
        local += 30 + static_cast<uint64_t>(nameLen);
    }
    const uint64_t directorySize = offset - directoryStart;
    std::string end;
    Put(end, 0x06064B50, 4); // zip64 end record
    Put(end, 44, 8);
    Put(end, 45, 2);
    Put(end, 45, 2);
    Put(end, 0, 4 + 4);
    Put(end, EntryCount, 8);
    Put(end, EntryCount, 8);
    Put(end, directorySize, 8);
    Put(end, directoryStart, 8);
    Put(end, 0x07064B50, 4); // its locator
    Put(end, 0, 4);
    Put(end, offset, 8);
    Put(end, 1, 4);
    Put(end, 0x06054B50, 4); // end record
    Put(end, 0, 2 + 2);
    Put(end, 0xFFFF, 2);
    Put(end, 0xFFFF, 2);
    Put(end, directorySize, 4);
    Put(end, directoryStart, 4);
    Put(end, 0, 2);
    std::fwrite(end.data(), 1, end.size(), file);
    ASSERT_EQ(std::fclose(file), 0);
}

struct TPeak {
    int Exit = -1;
    long MegaBytes = 0; // the largest resident size the process had
};

// Runs quillon with `arguments` through peak_memory: a child of this process
// would start its peak from all that this one holds.
TPeak RunMeasured(const std::vector<std::string>& arguments)
{
    std::string command = Quote(PEAK_MEMORY_EXE) + " " + Quote(QUILLON_EXE);
    for (const std::string& a : arguments)
        command += " " + Quote(a);
    const TRun run = RunShell(command);
    TPeak peak;
    long kilobytes = 0;
    if (run.Exit == 0 && std::sscanf(run.Out.c_str(), "%d %ld", &peak.Exit, &kilobytes) == 2)
        peak.MegaBytes = kilobytes / 1024;
    return peak;
}

} // namespace

TEST(Scale, AMillionEntriesAreListedAndTestedInBoundedMemory)
{
    const fs::path dir = ThisTestDir("quillon");
    const fs::path archive = dir / "million.zip";
    WriteMillionEntryArchive(archive);
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"list", archive.string()}, {"list", "-l", archive.string()}, {"test", archive.string()}}) {
        const std::string shown = command.size() == 3 ? command[0] + " " + command[1] : command[0];
        SCOPED_TRACE(shown);
        const TPeak peak = RunMeasured(command);
        EXPECT_EQ(peak.Exit, 0);
        EXPECT_LT(peak.MegaBytes, 64);
        std::printf("quillon %s: %ld MB at most\n", shown.c_str(), peak.MegaBytes);
    }
    const TResult tested = Quillon(dir, "test million.zip");
    EXPECT_EQ(tested.Out, "1000000 entries OK\n");
    EXPECT_EQ(tested.Err, "");
    fs::remove(archive);
}
