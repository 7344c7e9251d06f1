// quillon extract into hostile destinations, as a user (or someone who shares the
// folder) could prepare them: links at an entry's path and in its folders, a file
// where a folder goes and a folder where a file goes, a full disk, a killed run and
// concurrent runs. Nothing outside the destination may change, no partial file may
// appear under a final name, and the message and exit code say what happened.
#include "QuillonRig.h"

#include <functional>

using namespace qrig;
using ziptest::TZipBuilder;

namespace {

// `quillon extract ARGUMENTS` in dir, after the shell commands `setup`.
TResult Extract(const fs::path& dir, const std::string& arguments, const std::string& setup)
{
    const fs::path errFile = dir / ".stderr";
    const TRun run = RunShell("cd " + Quote(dir.string()) + " && " + (setup.empty() ? "" : setup + "; ") +
                              Quote(QUILLON_EXE) + " extract " + arguments + " 2>" + Quote(errFile.string()));
    return {run.Exit, run.Out, ReadFile(errFile)};
}

} // namespace

TEST(HostileDestination, NothingOutsideChangesAndFailuresSayWhy)
{
    const fs::path base = ThisTestDir("quillon");
    WriteFile(base / "a.zip", TZipBuilder().Stored("a.txt", "NEW").Stored("sub/b.txt", "B").Build());
    WriteFile(base / "big.zip", TZipBuilder().Stored("big.bin", std::string(1 << 20, 'x')).Build());

    const struct {
        const char* what;
        std::function<void(const fs::path& d, const fs::path& o)> prepare;
        const char* setup; // shell commands before the run
        const char* run;   // the arguments of "quillon extract", in the case's folder
        int exit;
        const char* err;
    } cases[] = {
        {"link to a file outside at an entry's path",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "victim", d / "a.txt"); }, "",
         "-o ../a.zip D", 0, ""},
        {"dangling link at an entry's path",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "made", d / "a.txt"); }, "", "-o ../a.zip D",
         0, ""},
        {"hard link to a file outside",
         [](const fs::path& d, const fs::path& o) { fs::create_hard_link(o / "victim", d / "a.txt"); }, "",
         "-o ../a.zip D", 0, ""},
        {"link at an entry's path, kept without -o",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "victim", d / "a.txt"); }, "", "../a.zip D",
         1, "quillon: ../a.zip: a.txt: exists, kept (-o replaces, -n keeps silently)\n"},
        {"link to a folder outside",
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "sub"); }, "", "-o ../a.zip D",
         1, "quillon: ../a.zip: sub/b.txt: cannot write: folder sub is a link; links are not followed\n"},
        {"a folder where a file goes",
         [](const fs::path& d, const fs::path&) { fs::create_directories(d / "a.txt" / "inside"); }, "",
         "-o ../a.zip D", 1, "quillon: ../a.zip: a.txt: a folder of that name is in the way\n"},
        {"a file where a folder goes (the folder cannot be written)",
         [](const fs::path& d, const fs::path&) { WriteFile(d / "sub", "file"); }, "", "-o ../a.zip D", 1,
         "quillon: ../a.zip: sub/b.txt: cannot write: cannot open folder sub: Not a directory\n"},
        {"full disk (a file-size limit)", [](const fs::path& d, const fs::path&) { WriteFile(d / "big.bin", "older"); },
         "trap '' XFSZ; ulimit -f 256", "-o ../big.zip D", 1,
         "quillon: ../big.zip: big.bin: cannot write: File too large\n"},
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

        const TResult r = Extract(dir, c.run, c.setup);
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(ReadFile(o / "victim"), "ORIG");
        EXPECT_EQ(FolderNames(o), std::vector<std::string>{"victim"});
        if (c.exit == 0) {
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(d / "a.txt")));
            EXPECT_EQ(ReadFile(d / "a.txt"), "NEW");
            EXPECT_EQ(fs::hard_link_count(d / "a.txt"), 1u);
            EXPECT_EQ(ReadFile(d / "sub" / "b.txt"), "B");
        }
        if (fs::exists(d / "big.bin")) {
            EXPECT_EQ(ReadFile(d / "big.bin"), "older");
        }
        for (const auto& e : fs::recursive_directory_iterator(d))
            EXPECT_EQ(e.path().filename().string().find(".quillon-"), std::string::npos) << e.path();
    }
}

TEST(HostileDestination, KilledAndConcurrentRunsLeaveOnlyWholeFiles)
{
    const fs::path base = ThisTestDir("quillon");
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
                 " extract -o one.zip D 2>/dev/null");
        const std::string got = ReadFile(base / "D" / "x" / "big.bin");
        EXPECT_TRUE(got == "older" || got == one) << got.size() << " bytes under the final name";
    }

    // four runs of two archives into one folder at once
    fs::remove_all(base / "D");
    const TRun runs = RunShell("cd " + Quote(base.string()) + " && for z in one two one two; do " + Quote(QUILLON_EXE) +
                               " extract -o $z.zip D 2>/dev/null & done; wait");
    EXPECT_EQ(runs.Exit, 0);
    const std::string big = ReadFile(base / "D" / "x" / "big.bin");
    EXPECT_TRUE(big == one || big == two) << big.size() << " bytes: a mixed file";
    EXPECT_EQ(FolderNames(base / "D" / "x"), std::vector<std::string>{"big.bin"});
}
