// quillon info and quillon extract, run as a user runs them.
#include "ElementRig.h"

using namespace rig;
using ziptest::TEntrySpec;
using ziptest::TZipBuilder;

namespace {

// What one run of the program left behind. Exit holds the status that RunShell reports, Out the
// standard output, and Err the standard error, which Quillon reads back from a file.
struct TCommand {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Puts `arguments` into the shell line as they are, so a caller must pass every path through Quote
// itself. `dir` must exist, because the shell creates stderr.txt in it.
TCommand Quillon(const fs::path& dir, const std::string& arguments)
{
    const fs::path errFile = dir / "stderr.txt";
    // Sending standard error to a file keeps it apart from what RunShell collects in Out. Each run
    // in the same folder overwrites that file, so it is read before the next run starts.
    const TRun run = RunShell(Quote(QUILLON_EXE) + " " + arguments + " 2>" + Quote(errFile.string()));
    return {run.Exit, run.Out, ReadFile(errFile)};
}

} // namespace

TEST(CommandLine, InfoPrintsTheDetailLinesThenTheSummary)
{
    const fs::path dir = ThisTestDir();
    const fs::path zip = dir / "a.zip";
    // The two files hold 2 + 2048 = 2050 bytes, which the summary rounds to 2 Kb. No folder entry
    // is written, yet one folder is expected in the count: it comes from the path of d/x.txt.
    WriteFile(zip, TZipBuilder().Stored("d/x.txt", "xx").Stored("y.txt", std::string(2048, 'y')).Build());
    const TCommand info = Quillon(dir, "info " + Quote(zip.string()));
    EXPECT_EQ(info.Exit, 0);
    EXPECT_EQ(info.Out, "12.04.2025  12:00:00\t2 Byte\t2 Byte\t0%\td\\x.txt\n"
                        "12.04.2025  12:00:00\t2 Kb\t2 Kb\t0%\ty.txt\n"
                        "Folder count - 1  FileCount - 2   FilesAllSize - 2 Kb   CompressSize - 2 Kb   Ratio - 0%   " +
                            zip.string() + "\n");
    EXPECT_EQ(info.Err, "");

    // A failure leaves standard output empty, exits with 1 and prints one line led by the
    // program's name. Only the short text is expected here, without the archive's path.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* err;
    } failures[] = {
        {"not an archive", ziptest::Bytes(std::string(64, 'n')), "quillon: Error Accessing file\n"},
        {"only folders", TZipBuilder().Stored("f/", "").Build(), "quillon: NoMoreItems\n"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        WriteFile(dir / "bad.zip", f.bytes);
        const TCommand bad = Quillon(dir, "info " + Quote((dir / "bad.zip").string()));
        EXPECT_EQ(bad.Exit, 1);
        EXPECT_EQ(bad.Out, "");
        EXPECT_EQ(bad.Err, f.err);
    }
    EXPECT_EQ(Quillon(dir, "info " + Quote((dir / "missing.zip").string())).Exit, 1);
}

TEST(CommandLine, ExtractSucceedsOnlyWhenEveryEntryIsWritten)
{
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "good.zip", TZipBuilder().Stored("a/b.txt", "b").Stored("c.txt", "c").Build());
    const TCommand good =
        Quillon(dir, "extract " + Quote((dir / "good.zip").string()) + " " + Quote((dir / "out").string()));
    EXPECT_EQ(good.Exit, 0);
    EXPECT_EQ(good.Err, "") << "no bar when standard error is no terminal";
    EXPECT_EQ(ReadFile(dir / "out" / "a" / "b.txt"), "b");
    EXPECT_EQ(ReadFile(dir / "out" / "c.txt"), "c");

    // Data is what gets stored and Plain is what the checksum is made from. "bad" against "BAD"
    // therefore gives an entry that can be read but fails its CRC.
    TEntrySpec bad;
    bad.Name = "bad.txt";
    bad.Data = ziptest::Bytes("bad");
    bad.Plain = ziptest::Bytes("BAD");
    // The failing entry stands between two good ones, to show what happens to the entries before
    // and after it.
    WriteFile(dir / "bad.zip", TZipBuilder().Stored("ok.txt", "ok").Add(bad).Stored("late.txt", "late").Build());
    // Taken literally, this name climbs one level out of out3 and would land at evil.txt in the
    // test's folder, which the last check looks for.
    WriteFile(dir / "evil.zip", TZipBuilder().Stored("../evil.txt", "evil").Build());
    // A plain file where the path needs a folder: in-the-way/x cannot be created below it.
    WriteFile(dir / "in-the-way", "a file");
    const struct {
        const char* what;
        std::string arguments;
        std::string err;
    } failures[] = {
        {"failing entry", Quote((dir / "bad.zip").string()) + " " + Quote((dir / "out2").string()),
         "quillon: CRCErr\n"},
        {"outside the folder", Quote((dir / "evil.zip").string()) + " " + Quote((dir / "out3").string()),
         "quillon: Extraction stopped, this entry would land outside the folder: ..\\evil.txt\n"},
        {"no folder", Quote((dir / "good.zip").string()) + " " + Quote((dir / "in-the-way" / "x").string()),
         "quillon: Not directory exists\n"},
        {"empty folder name", Quote((dir / "good.zip").string()) + " ''", "quillon: Not directory exists\n"},
        {"no archive", Quote((dir / "missing.zip").string()) + " " + Quote((dir / "out4").string()),
         "quillon: Error Accessing file\n"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        const TCommand failed = Quillon(dir, "extract " + f.arguments);
        EXPECT_EQ(failed.Exit, 1);
        EXPECT_EQ(failed.Err, f.err);
    }
    // Entries written before the failure stay on disk, and the extraction stops there: late.txt,
    // which follows the bad entry, is not written.
    EXPECT_EQ(ReadFile(dir / "out2" / "ok.txt"), "ok");
    EXPECT_FALSE(fs::exists(dir / "out2" / "late.txt"));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));
}

TEST(CommandLine, ExtractDrawsAProgressBarOnATerminal)
{
    if (!HaveTool("script"))
        GTEST_SKIP() << "script (bsdutils) is not installed";
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "a.zip", TZipBuilder().Stored("1", "1").Stored("2", "2").Build());
    // script gives the command a terminal; its output is what the terminal showed
    const std::string command = Quote(QUILLON_EXE) + " extract " + Quote((dir / "a.zip").string()) + " " +
                                Quote((dir / "out").string()) + " >/dev/null";
    // With -e script returns the command's own exit status, and without it Exit would say nothing
    // about quillon. The command's standard output goes to /dev/null, so whatever appears in
    // run.Out was drawn through standard error.
    const TRun run = RunShell("script -qec " + Quote(command) + " /dev/null");
    EXPECT_EQ(run.Exit, 0);
    // The bar is 40 cells wide. One entry of two fills 20 of them and leaves 20 blanks, two of two
    // fill all 40. The leading carriage return redraws the bar in place.
    const std::string bar = std::string(20, '#');
    EXPECT_NE(run.Out.find("\r[" + bar + std::string(20, ' ') + "] 1/2"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\r[" + bar + bar + "] 2/2"), std::string::npos) << run.Out;
}
