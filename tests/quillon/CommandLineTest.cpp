// quillon's help, usage errors, archive errors, exit codes, list, test and print.
#include "QuillonRig.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qrig;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;

namespace {

// Runs the quillon program the way a shell user would and holds its exit code, standard output and
// standard error against expected text. The tests get a folder from Dir, write archives into it
// and pass Quillon an argument line that goes through a shell, so a row can quote a pattern or
// redirect the output. Archives are given by bare name because the messages repeat that name.
// Several tests are tables of command lines run in order against one folder, so files that one row
// extracts are still there for later rows and for the checks after the loop. The memory test
// starts its processes through PeakMemoryKiB instead, which returns their peak and not their
// output.
fs::path Dir()
{
    return ThisTestDir("quillon");
}

// An archive holding, in this order: a good entry, one with a wrong CRC, an
// encrypted one, a WavPack one (no decoder for it) and another good one.
std::vector<uint8_t> MixedArchive()
{
    TEntryLayout encrypted;
    encrypted.Name = "secret.txt";
    // Traditional ZIP encryption puts a 12-byte header before the data, so 15 stored bytes stand
    // for the 3 bytes of "xyz". No password is given in these tests, so the contents are not meant
    // to decrypt.
    encrypted.Data = ziptest::Bytes("123456789012xyz");
    encrypted.Plain = ziptest::Bytes("xyz");
    // Bit 0 of the flags marks an entry as encrypted.
    encrypted.Flags = 1;
    TEntryLayout wavpack;
    wavpack.Name = "b.wv";
    // The failure text that the tests expect repeats this number and its name: "method 97
    // (wavpack) not supported".
    wavpack.Method = 97;
    wavpack.Data = ziptest::Bytes("wvpk");
    wavpack.Plain = ziptest::Bytes("b");
    return TZipBuilder()
        .Stored("first.txt", "first")
        .Add(DamagedEntry("sub/bad.txt"))
        .Add(encrypted)
        .Add(wavpack)
        .Stored("last.txt", "last")
        .Build();
}

// The peak resident memory of a shell command, in KiB.
long PeakMemoryKiB(const std::string& command)
{
    // A separate child is needed because wait4 reports the usage of the one process it waits for,
    // together with the descendants that process has waited for. quillon is therefore covered
    // whether the shell replaces itself with it or starts it as a child of its own.
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves at once, without running the exit handlers or
        // flushing the stdio buffers that the fork copied from the test process.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // Linux gives ru_maxrss in KiB, and for a process with children it is the largest single peak,
    // not the sum. The command's exit status is dropped, so a caller that needs proof of success
    // must check it separately.
    return usage.ru_maxrss;
}

} // namespace

TEST(CommandLine, HelpAndUsageErrors)
{
    const fs::path dir = Dir();
    // This test writes no archive, so exit 3 rather than 2 for rows such as "list -z a.zip" shows
    // that the arguments are judged before the archive is opened. The hint depends on how far the
    // parsing got: an unknown command or a leading option points to 'quillon --help', while a
    // mistake after a known command points to that command's own help.
    const struct {
        const char* arguments;
        int exit;
        const char* outStart; // what standard output begins with
        const char* err;      // standard error, whole
    } cases[] = {
        {"--help", 0, "usage: quillon COMMAND", ""},
        {"-h", 0, "usage: quillon COMMAND", ""},
        {"help", 0, "usage: quillon COMMAND", ""},
        {"help extract", 0,
         "usage: quillon extract [-o|-n] [-q] [-O CHARSET] [PASSWORD OPTIONS] ARCHIVE FOLDER [PATTERN...]", ""},
        {"list --help", 0, "usage: quillon list [-l] [-O CHARSET] ARCHIVE", ""},
        {"test -h", 0, "usage: quillon test [-q] [-O CHARSET] [PASSWORD OPTIONS] ARCHIVE", ""},
        {"--version", 0, "quillon 1.0\n", ""},
        {"lsit a.zip", 3, "", "quillon: unknown command 'lsit'\nTry 'quillon --help'.\n"},
        {"help lsit", 3, "", "quillon: unknown command 'lsit'\nTry 'quillon --help'.\n"},
        {"--frobnicate", 3, "", "quillon: unknown option '--frobnicate'\nTry 'quillon --help'.\n"},
        {"list -z a.zip", 3, "", "quillon: list: unknown option '-z'\nTry 'quillon help list'.\n"},
        {"test --all a.zip", 3, "", "quillon: test: unknown option '--all'\nTry 'quillon help test'.\n"},
        {"list", 3, "", "quillon: list: missing ARCHIVE\nTry 'quillon help list'.\n"},
        {"extract a.zip", 3, "", "quillon: extract: missing FOLDER\nTry 'quillon help extract'.\n"},
        {"list a.zip b.zip", 3, "", "quillon: list: unexpected 'b.zip'\nTry 'quillon help list'.\n"},
        {"extract -o -n a.zip d", 3, "",
         "quillon: extract: -o and -n exclude each other\nTry 'quillon help extract'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const TResult r = Quillon(dir, c.arguments);
        EXPECT_EQ(r.Exit, c.exit);
        // Help is compared by its beginning only, so its body can change without touching the
        // table. Error text is compared whole, including the final newline.
        EXPECT_TRUE(r.Out.starts_with(c.outStart)) << r.Out;
        EXPECT_EQ(r.Err, c.err);
    }
    // no arguments: the help, on standard error as a usage error
    const TResult none = Quillon(dir, "");
    EXPECT_EQ(none.Exit, 3);
    EXPECT_EQ(none.Out, "");
    EXPECT_TRUE(none.Err.starts_with("usage: quillon COMMAND")) << none.Err;

    // the exit codes are in the help
    const std::string help = Quillon(dir, "--help").Out;
    // Scripts depend on these four codes, so their wording in the help is pinned here; changing a
    // line there means changing it here as well.
    for (const char* line : {"  0  everything asked for was done", "  1  some entries failed",
                             "  2  the archive could not be read", "  3  the command line was wrong"})
        EXPECT_NE(help.find(line), std::string::npos) << line;
}

TEST(CommandLine, AnArchiveThatCannotBeReadIsExitTwoInEveryCommand)
{
    const fs::path dir = Dir();
    // A hundred letters hold no end of central directory record, so there is nothing to recognise
    // as a ZIP archive.
    WriteFile(dir / "text.zip", std::string(100, 'n'));
    std::string damaged = TZipBuilder().Stored("one", "1").Stored("two", "2").BuildString();
    // rfind finds the last central header, the one for "two", and the byte after its 'P' turns
    // "PK" into "PX". The header for "one" stays whole, which is what lets list print a line
    // before it meets the damage.
    damaged[damaged.rfind(std::string("PK\x01\x02", 4)) + 1] = 'X'; // the second central header
    WriteFile(dir / "damaged.zip", damaged);
    WriteFile(dir / "empty-file.zip", "");
    fs::create_directories(dir / "folder.zip");

    const struct {
        const char* archive;
        const char* reason;
    } archives[] = {
        {"missing.zip", "cannot open: No such file or directory"},
        {"folder.zip", "cannot open: Is a directory"},
        {"text.zip", "not a ZIP archive"},
        {"empty-file.zip", "not a ZIP archive"},
        {"damaged.zip", "damaged central directory"},
    };
    for (const char* command : {"list", "list -l", "test", "print", "info", "extract"}) {
        for (const auto& a : archives) {
            SCOPED_TRACE(std::string(command) + " " + a.archive);
            // extract needs a FOLDER; without one it would end with usage error 3 before it ever
            // looked at the archive.
            const std::string tail = std::string(command) == "extract" ? " out" : "";
            const TResult r = Quillon(dir, std::string(command) + " " + a.archive + tail);
            EXPECT_EQ(r.Exit, 2);
            // list prints entries as the walk reads them: those before the damage stand
            const bool partial = std::string(command) == "list" && std::string(a.archive) == "damaged.zip";
            // Only plain list may leave output behind. "list -l", test, print, info and extract
            // must print nothing for damaged.zip, although its first entry is intact.
            EXPECT_EQ(r.Out, partial ? "1\t1\tone\n" : "");
            EXPECT_EQ(r.Err, std::string("quillon: ") + a.archive + ": " + a.reason + "\n");
        }
    }
}

TEST(CommandLine, AnEmptyArchiveIsFineInEveryCommand)
{
    const fs::path dir = Dir();
    WriteFile(dir / "empty.zip", TZipBuilder().Build());
    WriteFile(dir / "folders.zip", TZipBuilder().Stored("f/", "").Build());
    // A folder entry shows in list but is not counted by test, so folders.zip gives "0 entries OK"
    // just as empty.zip does. Having nothing to do is a success, with exit 0 and no message.
    const struct {
        const char* arguments;
        const char* out;
    } cases[] = {
        {"list empty.zip", ""},
        {"list -l empty.zip", "Size  Compressed  Method    Modified             CRC-32    Name\n"
                              "0 files, 0 folders: 0 bytes, 0 compressed\n"},
        {"test empty.zip", "0 entries OK\n"},
        {"print empty.zip", ""},
        {"info empty.zip", ""},
        {"extract empty.zip out", ""},
        {"list folders.zip", "0\t0\tf/\n"},
        {"test folders.zip", "0 entries OK\n"},
        {"info folders.zip", ""},
        {"extract folders.zip out", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const TResult r = Quillon(dir, c.arguments);
        EXPECT_EQ(r.Exit, 0);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(r.Err, "");
    }
    // Extraction prints nothing, so only the disk can show that the folder entry was created.
    EXPECT_TRUE(fs::is_directory(dir / "out" / "f"));
}

TEST(CommandLine, FailingEntriesAreEachReportedAndTheOthersStillDone)
{
    const fs::path dir = Dir();
    WriteFile(dir / "mixed.zip", MixedArchive());
    // The reports follow archive order, and test, print and extract share the same text for them.
    // Each line names the archive, then the entry, then the reason.
    const std::string failures = "quillon: mixed.zip: sub/bad.txt: CRC mismatch\n"
                                 "quillon: mixed.zip: secret.txt: encrypted: a password is needed (-P, "
                                 "--password-file, or a terminal to ask on)\n"
                                 "quillon: mixed.zip: b.wv: method 97 (wavpack) not supported\n";
    // -q removes the summary of test but none of the error lines. For print, the encrypted and the
    // WavPack entries add nothing to the output, since they fail before a byte is decoded.
    const struct {
        const char* arguments;
        const char* out;
    } cases[] = {
        {"test mixed.zip", "3 of 5 entries failed\n"},
        {"test -q mixed.zip", ""},
        {"print mixed.zip", "firstbadlast"}, // what a stored entry holds goes out before its CRC is known
        {"extract mixed.zip out", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const TResult r = Quillon(dir, c.arguments);
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(r.Err, failures);
    }
    // every good entry is written, no failed one, and nothing half-written is left
    std::vector<std::string> written;
    // The iteration order of a directory is unspecified, hence the sort before comparing. "sub"
    // remains in the list because the folder was made for bad.txt, whose own file must be absent.
    for (const auto& f : fs::recursive_directory_iterator(dir / "out"))
        written.push_back(fs::relative(f.path(), dir / "out").string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"first.txt", "last.txt", "sub"}));
    EXPECT_EQ(ReadFile(dir / "out" / "last.txt"), "last");

    WriteFile(dir / "good.zip", TZipBuilder().Stored("a", "a").Stored("b", "b").Build());
    const TResult ok = Quillon(dir, "test good.zip");
    EXPECT_EQ(ok.Exit, 0);
    EXPECT_EQ(ok.Out, "2 entries OK\n");
    EXPECT_EQ(Quillon(dir, "test -q good.zip").Out, "");
}

// test decodes on every core; what it reports comes in archive order all the same
TEST(CommandLine, TestReportsInArchiveOrder)
{
    const fs::path dir = Dir();
    TZipBuilder archive;
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        const std::string name = "e" + std::to_string(i);
        // Picks 3, 10, 17 and so on up to 598, which makes 86 of the 600 entries and gives the
        // count in the summary below.
        if (i % 7 == 3) {
            archive.Add(DamagedEntry(name));
            expected += "quillon: a.zip: " + name + ": CRC mismatch\n";
        } else {
            // Sizes run unevenly from 0 up to nearly 5000 bytes: entry 135 has 4995 and entry 136
            // has 32. Neighbouring entries thus take different times to decode, so parallel work
            // can finish out of order.
            archive.Stored(name, std::string(static_cast<size_t>(i * 37 % 5000), 'x'));
        }
    }
    WriteFile(dir / "a.zip", archive.Build());
    // Thread timing differs from run to run, so one correct order could be luck; three runs make a
    // mix-up likelier to show.
    for (int run = 0; run < 3; ++run) {
        const TResult r = Quillon(dir, "test a.zip");
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(r.Out, "86 of 600 entries failed\n");
        EXPECT_EQ(r.Err, expected);
    }
}

TEST(CommandLine, ListShowsEveryEntryWithSafeNames)
{
    const fs::path dir = Dir();
    TEntryLayout big; // a Zip64 central header: sizes in the extra field, 5 GiB and 4 GiB + 1
    big.Name = "big.bin";
    big.Data = ziptest::Bytes("x");
    // Tag 1 and length 16, then two little-endian 64-bit values. The uncompressed size comes
    // first, 0x140000000 or 5368709120, followed by the compressed size, 0x100000001 or
    // 4294967297.
    big.Extra = ziptest::Hex("01 00 10 00  00 00 00 40 01 00 00 00  01 00 00 00 01 00 00 00");
    TEntryLayout deflated;
    deflated.Name = "docs/hello.txt";
    deflated.Method = 8;
    deflated.Data = ziptest::Hex("cb 48 cd c9 c9 07 00");
    deflated.Plain = ziptest::Bytes("hello");
    // The high half is the DOS date and the low half the time. 0x5A8C is year 45 after 1980, month
    // 4, day 12, and 0x6000 is 12:00:00. Seconds are stored in steps of two, so 7 reads back as
    // 14.
    deflated.DosDateTime = 0x5A8C6000 | 7; // seconds 14
    // The names carry what could disturb a terminal or a line-based reader: a tab, a newline, an
    // escape sequence, and U+009B, a control character written as two UTF-8 bytes. The last name
    // is not valid UTF-8 and so is read as code page 437, where 0x80 is Ç and 0x9F is ƒ. The "c1"
    // literal is split because the '2' would otherwise be taken as part of the hex escape before
    // it.
    WriteFile(dir / "a.zip", TZipBuilder()
                                 .Stored("docs/", "")
                                 .Add(deflated)
                                 .Stored("tab\there\nnew\x1b[31mline", "t")
                                 .Stored("c1\xc2\x9b"
                                         "2J",
                                         "")
                                 .Stored("cp437\x80\x9f", "")
                                 .Build());
    const TResult plain = Quillon(dir, "list a.zip");
    EXPECT_EQ(plain.Exit, 0);
    EXPECT_EQ(plain.Out, "0\t0\tdocs/\n"
                         "5\t7\tdocs/hello.txt\n"
                         "1\t1\ttab\\there\\nnew\\x1b[31mline\n"
                         "0\t0\tc1\\xc2\\x9b2J\n"
                         "0\t0\tcp437Çƒ\n");
    const TResult table = Quillon(dir, "list -l a.zip");
    EXPECT_EQ(table.Exit, 0);
    // The totals leave the folder out of the file count: 5 + 1 bytes of contents make 6, and 7 + 1
    // compressed bytes make 8.
    EXPECT_EQ(table.Out, "Size  Compressed  Method    Modified             CRC-32    Name\n"
                         "   0           0  stored    2025-04-12 12:00:00  00000000  docs/\n"
                         "   5           7  deflated  2025-04-12 12:00:14  3610a686  docs/hello.txt\n"
                         "   1           1  stored    2025-04-12 12:00:00  856a5aa8  tab\\there\\nnew\\x1b[31mline\n"
                         "   0           0  stored    2025-04-12 12:00:00  00000000  c1\\xc2\\x9b2J\n"
                         "   0           0  stored    2025-04-12 12:00:00  00000000  cp437Çƒ\n"
                         "4 files, 1 folder: 6 bytes, 8 compressed\n");
    EXPECT_EQ(table.Err, "");

    // sizes of 4 GiB and more come out whole, from the Zip64 extra field
    std::string zip64 = TZipBuilder().Add(big).BuildString();
    const size_t central = zip64.rfind(std::string("PK\x01\x02", 4));
    // All ones in a 32-bit size field tells the reader to take the value from the Zip64 extra
    // field, which holds just the fields marked this way. Both must be set here for its 16 bytes
    // to be read as two sizes.
    for (size_t field : {central + 20, central + 24}) // compressed size, size
        zip64.replace(field, 4, "\xff\xff\xff\xff");
    WriteFile(dir / "zip64.zip", zip64);
    EXPECT_EQ(Quillon(dir, "list zip64.zip").Out, "5368709120\t4294967297\tbig.bin\n");
}

TEST(CommandLine, OutputThatCannotBeWrittenIsAFailure)
{
    // Writes to /dev/full fail with "no space left", which gives a write error without filling a
    // disk. Systems without that device skip the test.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const fs::path dir = Dir();
    TZipBuilder many;
    // With 200 entries, list writes nearly 7 KB and print 20,000 bytes, while test writes a single
    // line. Long and short outputs alike must notice the failure.
    for (int i = 0; i < 200; ++i)
        many.Stored("entry-with-a-long-name-" + std::to_string(i), std::string(100, 'x'));
    WriteFile(dir / "a.zip", many.Build());
    for (const char* arguments : {"list a.zip", "list -l a.zip", "test a.zip", "print a.zip", "info a.zip", "--help"}) {
        SCOPED_TRACE(arguments);
        const TResult r = Quillon(dir, std::string(arguments) + " >/dev/full");
        EXPECT_EQ(r.Exit, 1);
        // The whole text is compared, so the error has to be reported once, not once for each
        // entry or line that could not be written.
        EXPECT_EQ(r.Err, "quillon: cannot write the output: No space left on device\n");
    }
}

TEST(CommandLine, PrintPicksEntriesByPattern)
{
    const fs::path dir = Dir();
    WriteFile(dir / "a.zip", TZipBuilder()
                                 .Stored("docs/", "")
                                 .Stored("docs/a.txt", "A")
                                 .Stored("docs/deep/b.txt", "B")
                                 .Stored("c.txt", "C")
                                 .Stored("d.md", "D")
                                 .Stored("[x].txt", "X")
                                 .Build());
    // Output follows the archive, not the patterns: '?.md' comes before '[a-c].txt' on the command
    // line, yet "C" is printed before "D". In '[[]x].txt' the set holds only '[', and the rest is
    // literal, so it matches the entry named "[x].txt". Each pattern that matches nothing gets its
    // own error and makes the exit 1, but what the others matched is still printed.
    const struct {
        const char* patterns;
        int exit;
        const char* out;
        const char* err;
    } cases[] = {
        {"", 0, "ABCDX", ""},
        {"c.txt", 0, "C", ""},
        {"'*.txt'", 0, "ABCX", ""}, // '*' crosses '/'
        {"'docs/*'", 0, "AB", ""},
        {"docs", 0, "AB", ""}, // a folder picks what is below it
        {"docs/", 0, "AB", ""},
        {"'?.md' '[a-c].txt'", 0, "CD", ""},
        {"'[!c].md'", 0, "D", ""},
        {"'[[]x].txt'", 0, "X", ""},
        {"'[x].txt'", 1, "", "quillon: a.zip: [x].txt: no such entry\n"}, // a set of one: "x.txt"
        {"d.md nothing 'no*'", 1, "D", "quillon: a.zip: nothing: no such entry\nquillon: a.zip: no*: no such entry\n"},
        {"README", 1, "", "quillon: a.zip: README: no such entry\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patterns);
        const TResult r = Quillon(dir, std::string("print a.zip ") + c.patterns);
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(r.Err, c.err);
    }
}

// test and print keep nothing of an entry but the decoder's window: a 256 MB
// entry takes no more memory than a tiny one.
TEST(CommandLine, TestAndPrintStreamLargeEntries)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const fs::path dir = Dir();
    // Python writes the zeros in 1 MiB pieces, so the script needs little memory either, and such
    // data deflate to a small fraction of their size.
    const std::string script = "import zipfile,sys\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    with z.open('zeros', 'w') as f:\n"
                               "        for i in range(256): f.write(bytes(1 << 20))\n"
                               "    z.writestr('tiny', 'x')\n";
    WriteFile(dir / "make.py", script);
    ASSERT_EQ(RunShell("python3 " + Quote((dir / "make.py").string()) + " " + Quote((dir / "big.zip").string())).Exit,
              0);
    const std::string archive = Quote((dir / "big.zip").string());
    // The baseline reads the same archive, so the cost of opening it and of the program itself is
    // in both figures and only the entry's size differs.
    const long tiny = PeakMemoryKiB(Quote(QUILLON_EXE) + " print " + archive + " tiny >/dev/null");
    for (const std::string& command : {"test " + archive, "print " + archive + " zeros"}) {
        SCOPED_TRACE(command);
        const long peak = PeakMemoryKiB(Quote(QUILLON_EXE) + " " + command + " >/dev/null 2>&1");
        // The allowance is 16 MiB over the baseline. Holding the whole entry would add 262144 KiB
        // and go far past it.
        EXPECT_LT(peak, tiny + 16 * 1024) << "KiB, against " << tiny << " KiB for a 1-byte entry";
    }
    // PeakMemoryKiB cannot tell a quick failure from frugal work, so this confirms that print
    // delivers everything: 256 × 1048576 = 268435456 bytes.
    EXPECT_EQ(RunShell(Quote(QUILLON_EXE) + " print " + archive + " zeros | wc -c").Out, "268435456\n");
}

// Every entry of the directory is read whatever the end record's count says; a
// count that disagrees is a warning naming the archive, as unzip and 7z give, and
// the exit code stays what the entries make it.
TEST(CommandLine, EndRecordCountThatDisagreesIsAWarning)
{
    const fs::path dir = Dir();
    std::string lying = TZipBuilder().Stored("a", "1").Stored("b", "2").Add(DamagedEntry("c")).BuildString();
    const size_t end = lying.rfind(std::string("PK\x05\x06", 4));
    // Offsets 8 and 10 of the end record hold two 16-bit counts, and both become 1 here. The
    // explicit length 4 is needed because the literal contains zero bytes that would otherwise end
    // the string early.
    lying.replace(end + 8, 4, std::string("\x01\x00\x01\x00", 4)); // entries on this disk, entries in all
    WriteFile(dir / "lying.zip", lying);
    const std::string warning = "quillon: lying.zip: warning: the end record counts 1 entry, the directory holds 3\n";

    const TResult list = Quillon(dir, "list lying.zip");
    // list shows what the directory says and decodes nothing, so neither the damaged "c" nor the
    // wrong count makes it fail.
    EXPECT_EQ(list.Exit, 0);
    EXPECT_EQ(list.Out, "1\t1\ta\n1\t1\tb\n3\t3\tc\n");
    EXPECT_EQ(list.Err, warning);
    const TResult test = Quillon(dir, "test lying.zip");
    EXPECT_EQ(test.Exit, 1); // the damaged entry, not the count
    // the walk finds the count wrong at its end, after the entries' own reports
    EXPECT_EQ(test.Err, "quillon: lying.zip: c: CRC mismatch\n" + warning);
    // Only "a" and "b" are asked for, so the damaged entry is not decoded and the exit stays 0.
    // The warning still appears, because the directory is walked to its end whatever the patterns
    // pick.
    const TResult print = Quillon(dir, "print lying.zip a b");
    EXPECT_EQ(print.Exit, 0);
    EXPECT_EQ(print.Out, "12");
    EXPECT_EQ(print.Err, warning);
}
