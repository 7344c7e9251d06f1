// Test-only helpers for the shrink and implode tests: an output stream that
// records its writes (WriteLog.h), running Info-ZIP and 7-Zip on an archive, and
// checking an archive's entries against them.
#pragma once
#include "KeelUnzip.h"
#include "LegacyInputs.h"
#include "WriteLog.h"
#include "keel/MemoryStream.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ziptest {

// ---- the independent decoders

inline bool HaveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct TToolRun {
    int Status = -1;             // exit status; -1 when it did not run
    std::vector<uint8_t> Output; // what it wrote on its standard output
};

inline TToolRun RunTool(const std::string& command)
{
    TToolRun run;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return run;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.Output.insert(run.Output.end(), buffer, buffer + n);
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Writes `bytes` to a file of that name in the test scratch folder; returns its path.
inline std::string WriteScratchFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path dir = std::filesystem::path(QUILLON_TEST_TMP) / "legacy";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// One entry of an archive checked against the peers.
struct TPeerEntry {
    std::string What;                  // named when a check fails
    const std::vector<uint8_t>* Plain; // the bytes the entry holds
};

// Writes `zip` to the scratch file `name`; Info-ZIP and 7-Zip must test it clean,
// and entry i must come out of our decoder and of `unzip -p` as entries[i].Plain.
inline void ExpectPeersAgree(const std::string& name, const std::vector<uint8_t>& zip,
                             const std::vector<TPeerEntry>& entries)
{
    const std::string path = WriteScratchFile(name, zip);

    EXPECT_EQ(RunTool("unzip -tqq '" + path + "'").Status, 0);
    EXPECT_EQ(RunTool("7z t '" + path + "'").Status, 0);

    keel::TMemoryStream in(zip);
    TZipRec rec;
    size_t i = 0;
    for (int32_t rc = ZipFirstEntry(&in, rec); rc == ZipOk; rc = ZipNextEntry(rec), ++i) {
        SCOPED_TRACE(entries[i].What);
        keel::TMemoryStream ours;
        in.Seek(rec.HeaderOffset);
        EXPECT_EQ(ZipExtractEntry(&in, &ours), ZipOk);
        EXPECT_EQ(ours.Vector(), *entries[i].Plain);
        const TToolRun infoZip = RunTool("unzip -p '" + path + "' '" + rec.EntryName + "'");
        EXPECT_EQ(infoZip.Status, 0);
        EXPECT_EQ(infoZip.Output, ours.Vector());
    }
    EXPECT_EQ(i, entries.size());
}

} // namespace ziptest
