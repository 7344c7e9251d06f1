// quillon extract: overwrite policies, patterns, times and modes as unzip
// restores them, links inside and outside the folder, the progress line.
#include "QuillonRig.h"

#include <chrono>

using namespace qrig;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace {

fs::path Dir()
{
    return ThisTestDir("quillon");
}

// Runs a command on a terminal (script from util-linux); returns what the terminal showed.
TRun OnTerminal(const fs::path& dir, const std::string& arguments, const std::string& input = "")
{
    // Two layers of quoting: the folder and the program are quoted here, then the whole command
    // once more for script -c. The arguments go in unquoted, so a caller can put shell syntax such
    // as 2>&1 among them and have it take effect on the terminal side.
    const std::string command = "cd " + Quote(dir.string()) + " && " + Quote(QUILLON_EXE) + " " + arguments;
    // The input is printf's format string, so a '%' or a backslash in it would be interpreted; the
    // answers used here hold only letters and newlines. script ends the pipeline and -e makes it
    // return the command's own status, so Exit is quillon's.
    return RunShell("printf " + Quote(input) + " | script -qec " + Quote(command) + " /dev/null");
}

} // namespace

TEST(Extract, OverwritePolicies)
{
    const fs::path dir = Dir();
    WriteFile(dir / "a.zip", TZipBuilder().Stored("one.txt", "new 1").Stored("two.txt", "new 2").Build());
    // The third case passes no option and runs off a terminal, where nobody can be asked: keeping
    // the file then counts as a failure (exit 1), while the same outcome under -n is exit 0 with
    // no message.
    const struct {
        const char* what;
        const char* options;
        int exit;
        const char* one;
        const char* err;
    } cases[] = {
        {"-o replaces", "-o", 0, "new 1", ""},
        {"-n keeps silently", "-n", 0, "old 1", ""},
        {"off a terminal the file is kept and reported", "", 1, "old 1",
         "quillon: a.zip: one.txt: exists, kept (-o replaces, -n keeps silently)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, two.txt from the case before would still be there, and the last case would
        // report it as kept too.
        fs::remove_all(dir / "out");
        WriteFile(dir / "out" / "one.txt", "old 1");
        const TResult r = Quillon(dir, std::string("extract ") + c.options + " a.zip out");
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(ReadFile(dir / "out" / "one.txt"), c.one);
        EXPECT_EQ(ReadFile(dir / "out" / "two.txt"), "new 2"); // the missing one is written in every case
    }

    // a folder where a file should go is reported, whatever the policy
    fs::remove_all(dir / "out");
    // The archive's one.txt now meets a folder of the same name. The exact match on standard error
    // below also shows that two.txt caused no complaint.
    fs::create_directories(dir / "out" / "one.txt");
    const TResult blocked = Quillon(dir, "extract -o a.zip out");
    EXPECT_EQ(blocked.Exit, 1);
    EXPECT_EQ(blocked.Err, "quillon: a.zip: one.txt: a folder of that name is in the way\n");
}

TEST(Extract, AsksOnATerminal)
{
    ASSERT_TRUE(HaveTool("script")) << "script (bsdutils) runs quillon on a terminal";
    const fs::path dir = Dir();
    WriteFile(dir / "a.zip", TZipBuilder().Stored("1", "new").Stored("2", "new").Stored("3", "new").Build());
    // Lowercase answers settle one file, uppercase ones the rest as well: "n\nA\n" keeps file 1,
    // then A replaces 2 and 3 without another question, hence "krr".
    const struct {
        const char* answers;
        const char* kept; // per file: 'k' kept, 'r' replaced
    } cases[] = {
        {"y\nn\ny\n", "rkr"}, {"n\nA\n", "krr"}, {"y\nN\n", "rkk"}, {"", "kkk"}, // no answer at all: every file kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        fs::remove_all(dir / "out");
        for (const char* name : {"1", "2", "3"})
            WriteFile(dir / "out" / name, "old");
        const TRun run = OnTerminal(dir, "extract a.zip out", c.answers);
        // Files kept by an answer, or because the input ended, are no failure, unlike files kept
        // off a terminal.
        EXPECT_EQ(run.Exit, 0);
        // Searched for as a substring because the terminal's output mixes the prompts with
        // whatever else it shows.
        EXPECT_NE(run.Out.find("replace 1? [y]es, [n]o, [A]ll, [N]one: "), std::string::npos) << run.Out;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ReadFile(dir / "out" / std::to_string(i + 1)), c.kept[i] == 'r' ? "new" : "old") << i + 1;
    }
}

TEST(Extract, PatternsPickEntries)
{
    const fs::path dir = Dir();
    // docs/ has an entry of its own, but docs/img/ and src/ have none, so those two exist
    // afterwards only if extract makes the parents of the files it writes.
    WriteFile(dir / "a.zip", TZipBuilder()
                                 .Stored("docs/", "")
                                 .Stored("docs/guide.md", "g")
                                 .Stored("docs/img/logo.png", "p")
                                 .Stored("notes.txt", "n")
                                 .Stored("src/main.c", "m")
                                 .Stored("src/old.txt", "o")
                                 .Build());
    const struct {
        const char* patterns;
        int exit;
        std::vector<std::string> tree;
        const char* err;
    } cases[] = {
        {"",
         0,
         {"docs/", "docs/guide.md", "docs/img/", "docs/img/logo.png", "notes.txt", "src/", "src/main.c", "src/old.txt"},
         ""},
        {"'*.txt' 'docs/*'",
         0,
         {"docs/", "docs/guide.md", "docs/img/", "docs/img/logo.png", "notes.txt", "src/", "src/old.txt"},
         ""},
        {"src", 0, {"src/", "src/main.c", "src/old.txt"}, ""},
        {"'*.png' '*.pdf'", 1, {"docs/", "docs/img/", "docs/img/logo.png"}, "quillon: a.zip: *.pdf: no such entry\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patterns);
        fs::remove_all(dir / "out");
        const TResult r = Quillon(dir, std::string("extract a.zip out ") + c.patterns);
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_EQ(r.Err, c.err);
        EXPECT_EQ(Tree(dir / "out"), c.tree);
    }
}

// Modes and times come out as unzip restores them from the same archives: one
// made by Info-ZIP zip (extended timestamps) and one built here (DOS times,
// set-user-ID and set-group-ID bits, a folder without write permission).
TEST(Extract, TimesAndModesAsUnzipRestoresThem)
{
    ASSERT_TRUE(HaveTool("zip") && HaveTool("unzip")) << "Info-ZIP zip and unzip are the reference";
    const fs::path dir = Dir();
    const fs::path src = dir / "src";
    WriteFile(src / "plain.txt", "plain");
    WriteFile(src / "bin" / "run.sh", "#!/bin/sh\n");
    WriteFile(src / "private" / "key", "secret");
    fs::create_directories(src / "empty");
    // The archive is written beside src, not inside it, so zip cannot pick up its own output. Both
    // times have even seconds, which the two-second steps of DOS times can hold exactly.
    ASSERT_EQ(RunShell("cd " + Quote(src.string()) +
                       " && chmod 755 bin/run.sh && chmod 600 private/key && chmod 750 private"
                       " && touch -d '2001-02-03 04:05:06' plain.txt bin/run.sh && touch -d '1999-12-31 23:59:58' empty"
                       " && zip -qr ../made-by-zip.zip .")
                  .Exit,
              0);

    TEntryLayout dosTime = UnixEntry("dos-time.txt", "d", 0100644);
    // The high half 0x2A6F is the date: 21 years after 1980, month 3, day 15. The low half 0x5B23
    // is the time: hour 11, minute 25 and 3 steps of two seconds.
    dosTime.DosDateTime = 0x2A6F5B23; // 2001-03-15 11:25:06, local time
    // readonly/ comes before the file inside it. Giving the folder its mode 0555 at once would
    // stop an ordinary user from creating inside.txt, so the mode has to wait until the contents
    // are written.
    WriteFile(dir / "built.zip", TZipBuilder()
                                     .Add(dosTime)
                                     .Add(UnixEntry("setuid", "s", 0104755))
                                     .Add(UnixEntry("setgid", "g", 0102750))
                                     .Add(UnixEntry("readonly/", "", 040555))
                                     .Add(UnixEntry("readonly/inside.txt", "i", 0100444))
                                     .Stored("no-unix-mode.txt", "m")
                                     .Build());

    // The order matters: built.zip runs last, so its files are the ones in ours and unzip when the
    // checks after the loop look for setuid, setgid and readonly.
    for (const char* archive : {"made-by-zip.zip", "built.zip"}) {
        SCOPED_TRACE(archive);
        fs::remove_all(dir / "ours");
        fs::remove_all(dir / "unzip");
        const TResult r = Quillon(dir, std::string("extract ") + archive + " ours");
        EXPECT_EQ(r.Exit, 0);
        EXPECT_EQ(r.Err, "");
        ASSERT_EQ(RunShell("cd " + Quote(dir.string()) + " && unzip -qo " + archive + " -d unzip").Exit, 0);
        const auto ours = Attributes(dir / "ours");
        const auto theirs = Attributes(dir / "unzip");
        EXPECT_EQ(ours, theirs);
        // Guards the comparison above, which two empty results would pass as well.
        EXPECT_GE(ours.size(), 5u);
    }
    struct stat st {};
    ASSERT_EQ(stat((dir / "ours" / "setuid").c_str(), &st), 0);
    // The entry's mode is 04755; masking with 07777 keeps the special bits in view, so a surviving
    // 04000 would show up as 04755 instead of 0755.
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "never set-user-ID";
    ASSERT_EQ(stat((dir / "ours" / "setgid").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "never set-group-ID";
    fs::permissions(dir / "ours" / "readonly", fs::perms::owner_all, fs::perm_options::add); // so it can be removed
    fs::permissions(dir / "unzip" / "readonly", fs::perms::owner_all, fs::perm_options::add);
}

TEST(Extract, LinksInsideTheFolderAreLinksOthersFiles)
{
    const fs::path dir = Dir();
    TZipBuilder archive;
    archive.Stored("lib/libz.so.1.2", "code").Stored("docs/readme", "r");
    // A target counts from the folder of the link itself. From docs/, "../lib" climbs one level
    // and stays inside out, while "../.." climbs two and leaves it; for "up", at the top, a single
    // ".." is already too much.
    const struct {
        const char* name;
        const char* target;
        bool link;
    } links[] = {
        {"lib/libz.so", "libz.so.1.2", true},
        {"docs/lib", "../lib", true},
        {"docs/here", ".", true},
        {"docs/readme-link", "./readme", true},
        {"up", "..", false},
        {"docs/up2", "../..", false},
        {"absolute", "/etc/passwd", false},
        {"docs/sneaky", "sub/../../..", false}, // ".." after a name could climb through a link
        {"docs/mixed", "../lib/../..", false},
    };
    // 0120777 marks the entry as a symbolic link in its Unix mode; the target is the entry's
    // content.
    for (const auto& l : links)
        archive.Add(UnixEntry(l.name, l.target, 0120777));
    WriteFile(dir / "a.zip", archive.Build());

    const TResult r = Quillon(dir, "extract a.zip out");
    EXPECT_EQ(r.Exit, 0) << "a link written as a file is a warning";
    std::string warnings;
    // The warnings are collected in table order, which is also the order of the entries in the
    // archive, so the comparison after the loop checks their sequence too.
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const fs::path path = dir / "out" / l.name;
        EXPECT_EQ(fs::is_symlink(path), l.link);
        if (l.link) {
            EXPECT_EQ(fs::read_symlink(path).string(), l.target);
        } else {
            EXPECT_EQ(ReadFile(path), l.target);
            warnings += std::string("quillon: a.zip: ") + l.name + ": warning: the link to " + l.target +
                        " leaves the folder; written as a file\n";
        }
    }
    EXPECT_EQ(r.Err, warnings);
    // The path passes through two extracted links: docs/lib leads to ../lib, and libz.so there
    // leads to libz.so.1.2, which holds "code".
    EXPECT_EQ(ReadFile(dir / "out" / "docs" / "lib" / "libz.so"), "code");
}

// What is already in the folder is never followed out of it: a link at an
// entry's path is replaced, a linked folder is refused.
TEST(Extract, LinksAlreadyInTheFolderAreNeverFollowed)
{
    const fs::path dir = Dir();
    WriteFile(dir / "outside" / "victim.txt", "ORIG");
    WriteFile(dir / "a.zip", TZipBuilder().Stored("a.txt", "new").Stored("sub/b.txt", "new").Build());
    fs::create_directories(dir / "out");
    // Opening out/a.txt for writing in the usual way would go through this link and overwrite
    // victim.txt; the link itself has to be replaced.
    fs::create_symlink(dir / "outside" / "victim.txt", dir / "out" / "a.txt");
    fs::create_symlink(dir / "outside", dir / "out" / "sub");

    const TResult r = Quillon(dir, "extract -o a.zip out");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "quillon: a.zip: sub/b.txt: cannot write: folder sub is a link; links are not followed\n");
    EXPECT_EQ(ReadFile(dir / "outside" / "victim.txt"), "ORIG");
    EXPECT_FALSE(fs::exists(dir / "outside" / "b.txt"));
    // Checked apart from the content, since ReadFile would give "new" through a link as well.
    EXPECT_FALSE(fs::is_symlink(dir / "out" / "a.txt"));
    EXPECT_EQ(ReadFile(dir / "out" / "a.txt"), "new");
}

TEST(Extract, ProgressOnATerminalFollowsBytesAndKeepsOffErrorLines)
{
    ASSERT_TRUE(HaveTool("script")) << "script (bsdutils) runs quillon on a terminal";
    const fs::path dir = Dir();
    TZipBuilder archive;
    // 3000 files of 1000 bytes make the 3.0 MB of the progress line. The damaged entry sits in the
    // middle, so the error line has to appear while extraction is still under way.
    for (int i = 0; i < 3000; ++i) {
        archive.Stored("f" + std::to_string(i), std::string(1000, 'x'));
        if (i == 1500)
            archive.Add(DamagedEntry("bad.txt"));
    }
    WriteFile(dir / "a.zip", archive.Build());

    const auto start = std::chrono::steady_clock::now();
    const TRun run = OnTerminal(dir, "extract a.zip out");
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.Exit, 1);
    // the line counts bytes, is drawn a few times a second at most, and is
    // cleared before the error line and at the end
    EXPECT_NE(run.Out.find("\rextracting:   0%  1.0 kB of 3.0 MB\033[K"), std::string::npos) << run.Out;
    size_t draws = 0;
    // Moving on by one character after a match keeps find from returning the same position again.
    for (size_t at = 0; (at = run.Out.find("\rextracting:", at)) != std::string::npos; ++at)
        ++draws;
    EXPECT_GE(draws, 1u);
    // The limit grows with the measured time: a run of 0.6 s may draw 2 + 2 = 4 times. The time
    // includes starting script and the shell, which only loosens the limit.
    EXPECT_LE(draws, 2 + static_cast<size_t>(elapsed * 4)) << "in " << elapsed << " s";
    EXPECT_NE(run.Out.find("\r\033[Kquillon: a.zip: bad.txt: CRC mismatch\r\n"), std::string::npos) << run.Out;
    // The last clearing comes after the last drawing, so no progress line is left on the screen at
    // the end.
    EXPECT_LT(run.Out.rfind("\rextracting:"), run.Out.rfind("\r\033[K")) << run.Out;

    // -q and a standard error that is no terminal: no line at all
    EXPECT_EQ(OnTerminal(dir, "extract -q -o a.zip out2 2>&1").Out, "quillon: a.zip: bad.txt: CRC mismatch\r\n");
    // This run has no -o and no terminal, so files left from the first run would be reported as
    // kept and spoil the exact match.
    fs::remove_all(dir / "out");
    const TResult plain = Quillon(dir, "extract a.zip out");
    EXPECT_EQ(plain.Err, "quillon: a.zip: bad.txt: CRC mismatch\n");
}

// The name check is the platform's: on Linux ':' is a letter like any other (Debian's
// Perl manual pages are named "Foo::Bar.3pm.gz"), while names that leave the folder
// and names too long for any file system are refused with a clear text, before a
// single folder is made.
TEST(Extract, NamesThePlatformTakesAndNamesItRefuses)
{
    const fs::path dir = Dir();
    std::string deep;
    // 32766 times "a/" plus "x" gives 65533 bytes, just under the 65535 that the 16-bit name
    // length of a ZIP entry can express.
    for (int i = 0; i < 32766; ++i)
        deep += "a/";
    deep += "x";
    WriteFile(dir / "a.zip", TZipBuilder()
                                 .Stored("man/Foo::Bar.3pm", "perl")
                                 .Stored("C:x", "drive letter")
                                 .Stored("a:stream", "stream")
                                 .Stored(deep, "deep")
                                 .Stored("../up.txt", "up")
                                 .Stored("/abs.txt", "abs")
                                 .Build());
    const TResult r = Quillon(dir, "extract a.zip out");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "quillon: a.zip: " + deep + ": cannot write: name too long (65533 bytes, at most 4095)\n" +
                         "quillon: a.zip: ../up.txt: would land outside the folder, skipped\n"
                         "quillon: a.zip: /abs.txt: would land outside the folder, skipped\n");
    // The list has no "a/": nothing was made of the long name, not even its first folder. The
    // names are in byte order, capitals before small letters.
    EXPECT_EQ(Tree(dir / "out"), (std::vector<std::string>{"C:x", "a:stream", "man/", "man/Foo::Bar.3pm"}));
    EXPECT_EQ(ReadFile(dir / "out" / "man" / "Foo::Bar.3pm"), "perl");
    // The place where "../up.txt" would land, counted from out.
    EXPECT_FALSE(fs::exists(dir / "up.txt"));
}
