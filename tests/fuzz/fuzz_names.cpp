// libFuzzer target: the input is a path as the safe writer is given it ('\'
// between the parts). Every path that the writer's rules accept must name a
// place below the destination: parts that the system takes as they are (no
// separator, no NUL, not "." or ".."). Accepted file paths are also written into
// a scratch destination, and nothing may appear beside it.
#include "keel/SafeFile.h"
#include "keel/SafePath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fault(const char* what, std::string_view path)
{
    std::fprintf(stderr, "fuzz_names: %s: \"%.*s\"\n", what, static_cast<int>(path.size()), path.data());
    std::abort();
}

void CheckPart(std::string_view part, bool windowsNames, std::string_view path)
{
    if (part.empty() || part == "." || part == "..")
        Fault("an accepted part is empty, \".\" or \"..\"", path);
    if (part.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        Fault("an accepted part holds a separator or a NUL", path);
    if (windowsNames && (part.find(':') != std::string_view::npos || keel::IsWindowsReservedName(part)))
        Fault("an accepted part is a drive, a stream or a device on Windows", path);
}

// The scratch root: it holds the destination "d" and nothing else, ever.
const fs::path& Root()
{
    static const fs::path root = [] {
        char pattern[] = "/tmp/fuzz-names-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        fs::create_directory(fs::path(made) / "d");
        return fs::path(made);
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    for (const bool windowsNames : {false, true})
        for (const bool folder : {false, true}) {
            const keel::TRelativePath split = keel::SplitRelativePath(path, windowsNames, folder);
            if (!split.Refusal.empty())
                continue;
            for (const std::string_view part : split.Folders)
                CheckPart(part, windowsNames, path);
            if (!folder)
                CheckPart(split.Name, windowsNames, path);
        }

    // The real writer, on this platform's rules.
    static int runs = 0;
    {
        keel::TDestination destination((Root() / "d").string());
        keel::TSafeFile file(destination, path);
        file.Write("x", 1);
        file.Commit();
        std::string reason;
        destination.MakeFolders(path, reason);
    }
    for (const auto& entry : fs::directory_iterator(Root()))
        if (entry.path().filename() != "d")
            Fault("the writer put something beside the destination", path);
    if (++runs % 256 == 0) { // keep the scratch folder small
        fs::remove_all(Root() / "d");
        fs::create_directory(Root() / "d");
    }
    return 0;
}
