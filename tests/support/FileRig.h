// Test helpers for files and processes: a fresh folder per test, whole-file
// reads and writes, shell quoting and a shell command's output and exit status.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace rig {

namespace fs = std::filesystem;

// A fresh folder below the build's test folder: QUILLON_TEST_TMP/area/name.
inline fs::path ScratchDir(const std::string& area, const std::string& name)
{
    const fs::path dir = fs::path(QUILLON_TEST_TMP) / area / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The current test's own fresh folder below `area`.
inline fs::path ThisTestDir(const std::string& area)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return ScratchDir(area, name);
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The names in a folder, sorted; hidden ones (a writer's temporary files) included.
inline std::vector<std::string> FolderNames(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string Quote(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct TRun {
    int Exit = -1;
    std::string Out; // standard output, bytes as they came
};

inline TRun RunShell(const std::string& command)
{
    TRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.Out.append(buffer, n);
    const int status = pclose(pipe);
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline bool HaveTool(const std::string& tool)
{
    return RunShell("command -v " + tool + " >/dev/null 2>&1").Exit == 0;
}

} // namespace rig
