// quillon extract into hostile destinations, as a user (or an attacker who shares
// the folder) would prepare them: links at an entry's path and in its folders, a
// folder where a file goes, a full disk, a killed run and concurrent runs. Nothing
// outside the destination may change, no partial file may appear under a final
// name, and the message and exit code must say what happened.
#include "ElementRig.h"

#include <functional>

using namespace rig;
using ziptest::TZipBuilder;

namespace {

struct TCommand {
    int Exit = -1;
    std::string Err;
};

// Runs `quillon extract ZIP D` in a shell after `setup` (shell commands run in dir).
TCommand Extract(const fs::path& dir, const fs::path& zip, const std::string& setup = "")
{
    const fs::path errFile = dir / "stderr.txt";
    const TRun run =
        RunShell("cd " + Quote(dir.string()) + " && " + (setup.empty() ? "" : setup + "; ") + Quote(QUILLON_EXE) +
                 " extract " + Quote(zip.string()) + " D 2>" + Quote(errFile.string()));
    return {run.Exit, ReadFile(errFile)};
}

} // namespace

TEST(HostileDestination, NothingOutsideChangesAndFailuresSayWhy)
{
    const fs::path base = ThisTestDir();
    const fs::path zip = base / "a.zip";
    WriteFile(zip, TZipBuilder().Stored("a.txt", "NEW").Stored("sub/b.txt", "B").Build());
    const std::string big(1 << 20, 'x');
    const fs::path bigZip = base / "big.zip";
    WriteFile(bigZip, TZipBuilder().Stored("big.bin", big).Build());

    const struct {
        const char* what;
        std::function<void(const fs::path& d, const fs::path& o)> prepare;
        const char* setup; // shell commands before the run
        bool bigArchive;
        int exit;
        const char* err;
    } cases[] = {
        {"link to a file outside at an entry's path",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "victim", d / "a.txt"); }, "", false, 0, ""},
        {"dangling link at an entry's path",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "made", d / "a.txt"); }, "", false, 0, ""},
        {"hard link to a file outside",
         [](const fs::path& d, const fs::path& o) { fs::create_hard_link(o / "victim", d / "a.txt"); }, "", false, 0,
         ""},
        {"link to a folder outside",
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "sub"); }, "", false, 1,
         "quillon: Not written, the path is refused: sub\\b.txt: folder sub is a link; links are not followed\n"},
        {"a folder where a file goes",
         [](const fs::path& d, const fs::path&) { fs::create_directories(d / "a.txt" / "inside"); }, "", false, 1,
         "quillon: WriteErr: a.txt: cannot put it in place: "},
        {"full disk (a file-size limit)", [](const fs::path& d, const fs::path&) { WriteFile(d / "big.bin", "older"); },
         "trap '' XFSZ; ulimit -f 256", true, 1, "quillon: WriteErr: big.bin: File too large\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = base / std::to_string(n++);
        const fs::path d = dir / "D";
        const fs::path o = dir / "O";
        fs::create_directories(d);
        fs::create_directories(o);
        WriteFile(o / "victim", "ORIG");
        c.prepare(d, o);

        const TCommand run = Extract(dir, c.bigArchive ? bigZip : zip, c.setup);
        EXPECT_EQ(run.Exit, c.exit);
        EXPECT_TRUE(run.Err.starts_with(c.err)) << run.Err;
        EXPECT_EQ(ReadFile(o / "victim"), "ORIG");
        std::vector<std::string> outside;
        for (const auto& e : fs::directory_iterator(o))
            outside.push_back(e.path().filename().string());
        EXPECT_EQ(outside, std::vector<std::string>{"victim"});
        if (c.exit == 0) {
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(d / "a.txt")));
            EXPECT_EQ(ReadFile(d / "a.txt"), "NEW");
            EXPECT_EQ(ReadFile(d / "sub" / "b.txt"), "B");
        }
        if (c.bigArchive) {
            EXPECT_EQ(ReadFile(d / "big.bin"), "older");
        }
        for (const auto& e : fs::recursive_directory_iterator(d))
            EXPECT_EQ(e.path().filename().string().find(".quillon-"), std::string::npos) << e.path();
    }
}

TEST(HostileDestination, KilledAndConcurrentRunsLeaveOnlyWholeFiles)
{
    const fs::path base = ThisTestDir();
    const std::string one(48 << 20, '1');
    const std::string two(40 << 20, '2');
    WriteFile(base / "one.zip", TZipBuilder().Stored("x/big.bin", one).Stored("small", "1").Build());
    WriteFile(base / "two.zip", TZipBuilder().Stored("x/big.bin", two).Stored("small", "2").Build());

    // killed at several moments of the large entry
    for (const char* after : {"0.02", "0.05", "0.1", "0.2"}) {
        SCOPED_TRACE(after);
        fs::remove_all(base / "D");
        fs::create_directories(base / "D" / "x");
        WriteFile(base / "D" / "x" / "big.bin", "older");
        RunShell("cd " + Quote(base.string()) + " && timeout -s KILL " + after + " " + Quote(QUILLON_EXE) +
                 " extract one.zip D 2>/dev/null");
        const std::string got = ReadFile(base / "D" / "x" / "big.bin");
        EXPECT_TRUE(got == "older" || got == one) << got.size() << " bytes under the final name";
    }

    // four runs of two archives into one folder at once
    fs::remove_all(base / "D");
    const TRun runs = RunShell("cd " + Quote(base.string()) + " && for z in one two one two; do " + Quote(QUILLON_EXE) +
                               " extract $z.zip D 2>/dev/null & done; wait");
    EXPECT_EQ(runs.Exit, 0);
    const std::string big = ReadFile(base / "D" / "x" / "big.bin");
    EXPECT_TRUE(big == one || big == two) << big.size() << " bytes: a mixed file";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(base / "D" / "x"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"big.bin"});
}
