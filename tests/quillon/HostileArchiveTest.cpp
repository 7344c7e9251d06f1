// Hostile archives through quillon extract (keeping and replacing, one thread and
// two) into a destination two levels below a scratch folder: whatever the archive
// says, nothing outside the destination changes, and each case ends with its
// message and exit code. Then the same archives through test and list.
#include "HostileArchives.h"
#include "QuillonRig.h"

#include <fstream>

using namespace qrig;

namespace {

struct TCase {
    ziptest::THostileArchive Archive;
    std::vector<const char*> Modes;            // "" keeps what is there, "-o" replaces
    int Exit;                                  // of quillon extract
    std::vector<std::string> Messages;         // each appears on standard error
    std::map<std::string, std::string> Result; // the whole destination afterwards
};

// Every mode on one thread and on two.
std::vector<std::pair<std::string, std::string>> Runs(const std::vector<const char*>& modes)
{
    std::vector<std::pair<std::string, std::string>> runs;
    for (const char* mode : modes)
        for (const char* threads : {"1", "2"})
            runs.emplace_back(mode, threads);
    return runs;
}

} // namespace

TEST(HostileArchive, ExtractChangesNothingOutsideAndSaysWhat)
{
    const fs::path base = ThisTestDir("quillon");
    const fs::path scratch = base / "scratch";
    const fs::path dest = scratch / "one" / "two" / "D";
    // What the archives aim at: a file two levels up, the folders above.
    WriteFile(scratch / "one" / "PWNED.txt", "ORIG");
    WriteFile(scratch / "one" / "two" / "keep.txt", "KEEP");

    const std::map<std::string, std::string> noFiles;
    const std::vector<const char*> both = {"", "-o"};
    const std::vector<TCase> cases = {
        {ziptest::NulPartsArchive(),
         both,
         1,
         {"PWNED.txt: cannot write: the name holds a NUL byte", "l: cannot write: the name holds a NUL byte"},
         {{"ok.txt", "ok"}}},
        {ziptest::LinkDepthArchive(),
         both,
         0,
         {"a" + std::string(40, '/') + "l: warning: the link to " + ziptest::Ups(40) +
              "etc/passwd leaves the folder; written as a file",
          "./l: warning: the link to .. leaves the folder; written as a file",
          "x/././l: warning: the link to ../../.. leaves the folder; written as a file"},
         {{"a/", ""}, {"a/l", ziptest::Ups(40) + "etc/passwd"}, {"l", ".."}, {"x/", ""}, {"x/l", "../../.."}}},
        {ziptest::QuotedBombArchive(), both, 1, {"bomb000.bin: ", "bomb019.bin: "}, noFiles},
        {ziptest::SamePathArchive(), {"-o"}, 0, {}, ziptest::SamePathResult("B")},
        {ziptest::SamePathArchive(),
         {""},
         1,
         {"./dup.txt: exists, kept"},
         ziptest::SamePathResult(ziptest::SamePathFirst())},
        {ziptest::DataFolderArchive(true), both, 0, {}, {{"a.txt", "a"}, {"b.txt", "b"}, {"d/", ""}}},
        {ziptest::DataFolderArchive(false),
         both,
         1,
         {"d/: CRC mismatch"},
         {{"a.txt", "a"}, {"b.txt", "b"}}}, // nothing made of a damaged entry
        {ziptest::CountZeroArchive(),
         both,
         0,
         {"warning: the end record counts 0 entries, the directory holds 3"},
         {{"one.txt", "1"}, {"two.txt", "2"}, {"three.txt", "3"}}},
        {ziptest::HugeSizesArchive(), both, 1, {"huge0.bin: ", "huge199.bin: "}, noFiles},
    };
    for (const TCase& c : cases) {
        WriteFile(base / (c.Archive.Name + ".zip"), c.Archive.Bytes);
        for (const auto& [mode, threads] : Runs(c.Modes)) {
            SCOPED_TRACE(c.Archive.Name + " " + mode + " on " + threads + " thread(s)");
            fs::remove_all(dest);
            fs::create_directories(dest);
            const std::map<std::string, std::string> before = StateOutside(base, dest);
            const TResult r =
                Quillon(dest, std::string("extract ") + mode + " ../../../../" + c.Archive.Name + ".zip .",
                        "</dev/null", std::string("QUILLON_THREADS=") + threads);
            EXPECT_EQ(r.Exit, c.Exit) << r.Err;
            for (const std::string& m : c.Messages)
                EXPECT_NE(r.Err.find(m), std::string::npos) << "missing: " << m << "\nin: " << r.Err;
            EXPECT_EQ(TreeContents(dest), c.Result);
            EXPECT_EQ(StateOutside(base, dest), before);
        }
    }
}

// A file of zeros is no archive: refused from the last 65,557 bytes alone.
TEST(HostileArchive, LargeFileOfZerosIsRefused)
{
    const fs::path dir = ThisTestDir("quillon");
    {
        std::ofstream(dir / "zeros.zip").close();
    }
    fs::resize_file(dir / "zeros.zip", uint64_t{4} << 30); // sparse: no disk taken
    for (const char* command : {"list zeros.zip", "test zeros.zip", "extract zeros.zip out"}) {
        SCOPED_TRACE(command);
        const TResult r = Quillon(dir, command);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Err, "quillon: zeros.zip: not a ZIP archive\n");
    }
    EXPECT_FALSE(fs::exists(dir / "out" / "zeros"));
}

// test checks what extract would write: damage anywhere is exit 1, and totals
// never wrap however large the sizes claim to be.
TEST(HostileArchive, TestAndListSayWhatIsWrong)
{
    const fs::path dir = ThisTestDir("quillon");
    const struct {
        ziptest::THostileArchive archive;
        const char* command;
        int exit;
        const char* out;
        const char* err; // must appear in standard error
    } cases[] = {
        {ziptest::QuotedBombArchive(), "test", 1, "20 of 20 entries failed\n", "bomb000.bin: "},
        {ziptest::DataFolderArchive(false), "test", 1, "1 of 3 entries failed\n", "d/: CRC mismatch"},
        {ziptest::DataFolderArchive(true), "test", 0, "3 entries OK\n", ""},
        {ziptest::CountZeroArchive(), "test", 1, "3 entries OK, but the end record is damaged\n",
         "warning: the end record counts 0 entries, the directory holds 3"},
        {ziptest::HugeSizesArchive(), "list -l", 0, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive.Name + " " + c.command);
        WriteFile(dir / (c.archive.Name + ".zip"), c.archive.Bytes);
        const TResult r = Quillon(dir, std::string(c.command) + " " + c.archive.Name + ".zip");
        EXPECT_EQ(r.Exit, c.exit) << r.Err;
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
        if (c.out) {
            EXPECT_EQ(r.Out, c.out);
        } else { // the totals of 200 sizes of 2^56 bytes stop at the largest number
            EXPECT_NE(r.Out.find("200 files, 0 folders: 9223372036854775807 bytes, 9223372036854775807 compressed"),
                      std::string::npos)
                << r.Out.substr(r.Out.size() - 200);
        }
    }
}
