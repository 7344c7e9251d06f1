// Test-only helpers for the shrink and implode tests: sample inputs, an output
// stream that records its writes, and running Info-ZIP and 7-Zip on an archive.
#pragma once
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

// ---- sample inputs, the same on every run

// Words and line breaks: long repeats, as in source files and letters.
inline std::vector<uint8_t> TextInput(size_t n, uint32_t seed = 1)
{
    static const std::string_view words[] = {"the ",   "archive ", "entry ", "of ",      "and ",   "window ",
                                             "code ",  "table\n",  "bytes ", "shrunk ",  "data, ", "imploded ",
                                             "list. ", "a ",       "old\n",  "format\n", "zip ",   "to "};
    std::vector<uint8_t> out;
    uint32_t x = seed;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        const std::string_view w = words[(x >> 16) % std::size(words)];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

// Bytes spread evenly: nothing to gain from repeats.
inline std::vector<uint8_t> RandomInput(size_t n, uint32_t seed = 7)
{
    std::vector<uint8_t> out(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint8_t& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

// Something like a program file: records of small numbers, zero runs, repeated
// instruction-like groups and a few random stretches.
inline std::vector<uint8_t> BinaryInput(size_t n, uint32_t seed = 3)
{
    std::vector<uint8_t> out;
    uint32_t x = seed;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    while (out.size() < n) {
        switch (next() % 4) {
        case 0: // a record of little-endian counters
            for (int i = 0; i < 16; ++i) {
                const uint32_t v = next() % 1000;
                out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), 0, 0});
            }
            break;
        case 1: // zero padding
            out.insert(out.end(), next() % 200, 0);
            break;
        case 2: { // a repeated group
            const uint8_t group[] = {0x55, 0x8B, 0xEC, static_cast<uint8_t>(next()), 0xE8, 0x00, 0xC3};
            for (int i = 0; i < 5; ++i)
                out.insert(out.end(), std::begin(group), std::end(group));
            break;
        }
        default:
            for (int i = 0; i < 40; ++i)
                out.push_back(static_cast<uint8_t>(next()));
        }
    }
    out.resize(n);
    return out;
}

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
