// Test-only helpers for the shrink and implode tests: an output stream that
// records its writes (WriteLog.h), and running Info-ZIP and 7-Zip on an archive.
#pragma once
#include "LegacyInputs.h"
#include "WriteLog.h"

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
