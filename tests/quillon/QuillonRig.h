// Runs the quillon binary as a user would and builds the archives the tests feed it.
#pragma once
#include "FileRig.h"
#include "ZipBuilder.h"

#include <string>

namespace qrig {

using namespace rig;

struct TResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// `quillon ARGUMENTS` (already quoted for the shell) with the working folder
// `dir`; standard input is empty unless `input` names a shell redirection.
inline TResult Quillon(const fs::path& dir, const std::string& arguments, const std::string& input = "</dev/null")
{
    const fs::path errFile = dir / ".stderr";
    const TRun run = RunShell("cd " + Quote(dir.string()) + " && " + Quote(QUILLON_EXE) + " " + arguments + " " +
                              input + " 2>" + Quote(errFile.string()));
    TResult result{run.Exit, run.Out, ReadFile(errFile)};
    fs::remove(errFile);
    return result;
}

// A stored entry written on Unix with the given file mode (type and permissions).
inline ziptest::TEntrySpec UnixEntry(std::string name, std::string_view content, uint32_t mode)
{
    ziptest::TEntrySpec e;
    e.Name = std::move(name);
    e.Data = ziptest::Bytes(content);
    e.MadeBy = 3 << 8 | 30;
    e.ExternalAttr = mode << 16;
    return e;
}

// A stored entry whose data does not match its CRC.
inline ziptest::TEntrySpec DamagedEntry(std::string name)
{
    ziptest::TEntrySpec e;
    e.Name = std::move(name);
    e.Data = ziptest::Bytes("bad");
    e.Plain = ziptest::Bytes("BAD");
    return e;
}

} // namespace qrig
