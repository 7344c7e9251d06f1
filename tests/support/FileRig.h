// Test helpers for files and processes: a fresh folder per test, whole-file
// reads and writes, shell quoting and a shell command's output and exit status.
#pragma once
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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

// Everything below `root` except the subtree `skip`: kind, mode, time, and the
// content or link target of each path, so that any change outside `skip` shows.
inline std::map<std::string, std::string> StateOutside(const fs::path& root, const fs::path& skip)
{
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == skip) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        lstat(it->path().c_str(), &st);
        std::string state = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtime);
        if (S_ISLNK(st.st_mode))
            state += " -> " + fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode))
            state += " " + ReadFile(it->path());
        seen[it->path().lexically_relative(root).string()] = state;
    }
    return seen;
}

// Every path below `root` with what it holds: a file its content, a folder ("a/")
// nothing, a link "-> target". Paths are taken lexically: fs::relative would
// follow a link and key it by its target's path.
inline std::map<std::string, std::string> TreeContents(const fs::path& root)
{
    std::map<std::string, std::string> contents;
    for (const auto& f : fs::recursive_directory_iterator(root)) {
        const std::string path = f.path().lexically_relative(root).string();
        if (f.is_symlink())
            contents[path] = "-> " + fs::read_symlink(f.path()).string();
        else if (f.is_directory())
            contents[path + "/"] = "";
        else
            contents[path] = ReadFile(f.path());
    }
    return contents;
}

// One path below a root as a snapshot sees it: what it is, what it holds (a
// file's bytes, a link's target), its permission bits and its modification time
// in whole seconds (a link's own time, not its target's).
struct TPathState {
    char Kind = '?'; // 'f' file, 'd' folder, 'l' link, '?' anything else
    std::string Content;
    unsigned Mode = 0; // the permission bits, 07777
    int64_t ModTime = 0;

    bool operator==(const TPathState&) const = default;
};

// "f 644 1614834367 5 bytes "hello"": long contents shortened, bytes that are not
// printable as \xNN, so that a failing comparison of large files stays readable.
inline std::ostream& operator<<(std::ostream& out, const TPathState& s)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", s.Mode);
    out << s.Kind << ' ' << mode << ' ' << s.ModTime;
    if (s.Kind == 'l')
        out << " -> ";
    else if (s.Kind == 'f')
        out << ' ' << s.Content.size() << " bytes ";
    else
        return out;
    std::string shown;
    for (const char c : std::string_view(s.Content).substr(0, 40)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
        shown += c >= ' ' && c < 127 ? std::string(1, c) : std::string(hex);
    }
    return out << '"' << shown << (s.Content.size() > 40 ? "\"..." : "\"");
}

// Every path below `root` with its state (links not followed), keyed as in
// TreeContents: folders end in '/'.
inline std::map<std::string, TPathState> TreeState(const fs::path& root)
{
    std::map<std::string, TPathState> tree;
    for (const auto& f : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(f.path().c_str(), &st);
        TPathState s;
        s.Mode = st.st_mode & 07777;
        s.ModTime = st.st_mtime;
        std::string path = f.path().lexically_relative(root).string();
        if (S_ISLNK(st.st_mode)) {
            s.Kind = 'l';
            s.Content = fs::read_symlink(f.path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            s.Kind = 'd';
            path += '/';
        } else if (S_ISREG(st.st_mode)) {
            s.Kind = 'f';
            s.Content = ReadFile(f.path());
        }
        tree[path] = s;
    }
    return tree;
}

// Pages of this process: its address space and what of it is resident.
struct TPages {
    long Total = 0;
    long Resident = 0;
};

inline TPages OwnPages()
{
    TPages pages;
    std::ifstream("/proc/self/statm") >> pages.Total >> pages.Resident;
    return pages;
}

struct TChildRun {
    int Exit = -1; // exit code, or 128 + the signal that ended the child
    // The child's peak resident memory beyond what it shared with this process when
    // it began: a sanitizer's quarantine holds what earlier tests freed, and a
    // forked child starts with all of it resident.
    long AddedRssKiB = 0;
};

// Runs work() in a forked child that exits with its result; with addressLimit, the
// child's address space may grow by no more than that many bytes.
inline TChildRun RunInChild(const std::function<int()>& work, long addressLimit = 0)
{
    const long pageKiB = ::sysconf(_SC_PAGESIZE) / 1024;
    const long startKiB = OwnPages().Resident * pageKiB;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (addressLimit > 0) {
            const auto limit = static_cast<rlim_t>(OwnPages().Total * pageKiB * 1024 + addressLimit);
            const rlimit both{limit, limit};
            ::setrlimit(RLIMIT_AS, &both);
        }
        ::_exit(work());
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss - startKiB};
}

} // namespace rig
