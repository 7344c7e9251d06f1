// Test-only helpers for the shrink and implode tests: an output stream that
// records its writes, and running Info-ZIP and 7-Zip on an archive.
#pragma once
#include "LegacyInputs.h"
#include "keel/MemoryStream.h"
#include "keel/Stream.h"

#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace ziptest {

// ---- an output stream that records each write and may take fewer bytes

class TWriteLog final : public keel::TStream {
public:
    int64_t Size() override { return Inner.Size(); }
    int64_t Seek(int64_t position) override { return Inner.Seek(position); }
    int64_t Position() override { return Inner.Position(); }
    int32_t Read(void* buffer, int32_t count) override { return Inner.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override
    {
        Writes.push_back(count);
        const int64_t room = std::max<int64_t>(Capacity - Inner.Size(), 0);
        return Inner.Write(buffer, static_cast<int32_t>(std::min<int64_t>(count, room)));
    }
    std::vector<uint8_t> Bytes() const { return Inner.Vector(); }

    int64_t Capacity = INT64_MAX; // bytes taken in all; later writes are cut short
    std::vector<int32_t> Writes;  // the count of every write asked for

private:
    keel::TMemoryStream Inner;
};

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

} // namespace ziptest
