// Runs the quillon binary as a user would and builds the archives the tests feed it.
#pragma once
#include "FileRig.h"
#include "ZipBuilder.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qrig {

using namespace rig;

struct TResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// `quillon ARGUMENTS` (already quoted for the shell) with the working folder
// `dir`; standard input is empty unless `input` names a shell redirection;
// `environment` ("NAME=value ...") goes before the command.
inline TResult Quillon(const fs::path& dir, const std::string& arguments, const std::string& input = "</dev/null",
                       const std::string& environment = "")
{
    const fs::path errFile = dir / ".stderr";
    const TRun run = RunShell("cd " + Quote(dir.string()) + " && " + environment + " " + Quote(QUILLON_EXE) + " " +
                              arguments + " " + input + " 2>" + Quote(errFile.string()));
    TResult result{run.Exit, run.Out, ReadFile(errFile)};
    fs::remove(errFile);
    return result;
}

// Every path below root (relative, sorted), folders ending in '/'.
inline std::vector<std::string> Tree(const fs::path& root)
{
    std::vector<std::string> paths;
    for (const auto& f : fs::recursive_directory_iterator(root)) {
        std::string path = fs::relative(f.path(), root).string();
        if (f.is_directory() && !f.is_symlink())
            path += '/';
        paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// "mode mtime [-> target]" of each path below root, links not followed.
inline std::map<std::string, std::string> Attributes(const fs::path& root)
{
    std::map<std::string, std::string> attributes;
    for (const std::string& path : Tree(root)) {
        struct stat st {};
        const fs::path full = root / path;
        lstat(full.c_str(), &st);
        std::string a = std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode))
            a += "-> " + fs::read_symlink(full).string();
        else
            a += std::to_string(st.st_mtime);
        attributes[path] = a;
    }
    return attributes;
}

using ziptest::DamagedEntry;
using ziptest::UnixEntry;

} // namespace qrig
