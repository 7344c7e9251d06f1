// Encrypted entries on the command line: -P and --password-file for test, print
// and extract; a wrong or missing password (exit 1, the message, no file, the
// password never shown); list -l's method column; and the question on a terminal,
// driven through a pseudo-terminal.
#include "EncryptedEntries.h"
#include "QuillonRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace qrig;

namespace {

// Runs quillon's commands on a small archive of two encrypted entries and a plain one, and
// compares exit codes, messages and written files exactly. WriteArchive makes the same archive for
// each test that reads one, both ciphers sharing this password. The password reaches quillon as an
// option, from a file, or typed by a Python driver that plays the terminal. Exit code 0 stands for
// success, 1 for entries or a password file that could not be read, and 3 for a command line that
// is refused.
constexpr const char* Password = "s3cret pass";
const std::string Text = "the text of an encrypted entry\n";

fs::path Dir()
{
    return ThisTestDir("quillon-password");
}

// trad.txt (the traditional cipher), aes.txt (AES-256), plain.txt (not encrypted).
void WriteArchive(const fs::path& dir)
{
    // The order matters: the expected messages, the rows of list -l and the entry named in the
    // terminal question all follow it.
    WriteFile(dir / "a.zip", ziptest::TZipBuilder()
                                 .Add(ziptest::TraditionalEntry("trad.txt", Text, Password))
                                 .Add(ziptest::AesEntry("aes.txt", Text, Password, 3))
                                 .Stored("plain.txt", "plain")
                                 .Build());
}

} // namespace

TEST(Password, GivenWithPOrAFileEveryCommandReadsTheEntries)
{
    const fs::path dir = Dir();
    WriteArchive(dir);
    // Only the first line is the password; the second must be ignored.
    WriteFile(dir / "pw.txt", std::string(Password) + "\nsecond line");
    // The carriage return must be dropped along with the line feed, or the password would be one
    // character too long.
    WriteFile(dir / "pw-crlf.txt", std::string(Password) + "\r\n");
    for (const std::string& given :
         {"-P " + Quote(Password), "-P" + Quote(Password), std::string("--password-file pw.txt"),
          std::string("--password-file pw-crlf.txt")}) {
        SCOPED_TRACE(given);
        TResult r = Quillon(dir, "test " + given + " a.zip");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Out, "3 entries OK\n");
        r = Quillon(dir, "print " + given + " a.zip trad.txt aes.txt");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Out, Text + Text);
        // Each round needs an empty folder, because extract without -o keeps files that exist and
        // reports them.
        fs::remove_all(dir / "out");
        r = Quillon(dir, "extract -q " + given + " a.zip out");
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(ReadFile(dir / "out" / "trad.txt"), Text);
        EXPECT_EQ(ReadFile(dir / "out" / "aes.txt"), Text);
    }
}

TEST(Password, WrongOrMissingFailsTheEncryptedEntriesOnlyAndLeavesNoFile)
{
    const fs::path dir = Dir();
    WriteArchive(dir);
    const std::string needed = "encrypted: a password is needed (-P, --password-file, or a terminal to ask on)";
    const struct {
        const char* Given;
        std::string Failure; // of both encrypted entries
    } cases[] = {
        {"-P wrongpassword", "wrong password"},
        {"-P ''", "wrong password"},
        {"", needed}, // standard input is no terminal: nobody to ask
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Given);
        // One line per encrypted entry in archive order, and none for plain.txt, which needs no
        // password.
        const std::string errors =
            "quillon: a.zip: trad.txt: " + c.Failure + "\nquillon: a.zip: aes.txt: " + c.Failure + "\n";
        TResult r = Quillon(dir, std::string("test ") + c.Given + " a.zip");
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(r.Out, "2 of 3 entries failed\n");
        EXPECT_EQ(r.Err, errors);
        fs::remove_all(dir / "out");
        r = Quillon(dir, std::string("extract -q ") + c.Given + " a.zip out");
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(r.Err, errors);
        // The plain entry is still written, and neither failed entry leaves a file, not even an
        // empty one.
        EXPECT_EQ(Tree(dir / "out"), std::vector<std::string>{"plain.txt"});
        EXPECT_EQ(r.Err.find("wrongpassword"), std::string::npos);
    }
    // An unreadable password file ends the run with this one message, before any entry is
    // reported.
    const TResult r = Quillon(dir, "test --password-file missing.txt a.zip");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "quillon: missing.txt: cannot read the password: No such file or directory\n");
    // Both are usage errors: -P without a value, and -P given to list, which does not take it.
    EXPECT_EQ(Quillon(dir, "test a.zip -P").Exit, 3);
    EXPECT_EQ(Quillon(dir, "list -P x a.zip").Exit, 3);
}

TEST(Password, ListMarksTheCipherBesideTheMethodInAlignedColumns)
{
    const fs::path dir = Dir();
    WriteArchive(dir);
    const TResult r = Quillon(dir, "list -l a.zip");
    EXPECT_EQ(r.Exit, 0);
    std::vector<std::string> lines;
    for (size_t at = 0; at < r.Out.size();) {
        const size_t end = r.Out.find('\n', at);
        lines.push_back(r.Out.substr(at, end - at));
        at = end + 1;
    }
    // The heading, three entries and one closing line.
    ASSERT_EQ(lines.size(), 5u);
    // Column positions come from the heading, so the checks below also prove that the rows line up
    // with it.
    const size_t method = lines[0].find("Method");
    const size_t modified = lines[0].find("Modified");
    // The three expected texts are all 17 characters wide: the longest, stored/ZipCrypto, takes 16
    // and one space parts it from the next column.
    EXPECT_EQ(lines[1].substr(method, modified - method), "stored/ZipCrypto ");
    EXPECT_EQ(lines[2].substr(method, modified - method), "stored/AES-256   ");
    EXPECT_EQ(lines[3].substr(method, modified - method), "stored           ");
    // A year found exactly at the heading's offset shows that the longer method names did not push
    // the dates aside.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(lines[i].substr(modified, 4), "2025") << lines[i];
}

TEST(Password, HelpSaysThatPIsVisibleToOtherUsers)
{
    const TResult r = Quillon(Dir(), "help extract");
    EXPECT_NE(r.Out.find("-P PASSWORD"), std::string::npos);
    EXPECT_NE(r.Out.find("other users of this machine can see it"), std::string::npos);
    EXPECT_NE(r.Out.find("--password-file FILE"), std::string::npos);
}

// quillon on a pseudo-terminal: the answers are typed when the question shows;
// what the terminal showed and quillon's exit code are printed.
TEST(Password, AskedOnTheTerminalWithoutEchoAndAgainAfterAWrongOne)
{
    ASSERT_TRUE(HaveTool("python3"));
    const fs::path dir = Dir();
    WriteArchive(dir);
    // Arguments are the program, its command as one string, then the answers in order. The command
    // is split at white space, so no argument in it may contain any. An answer is sent only when
    // the output so far ends with the prompt, and each is used once. On Linux, reading the
    // terminal fails once the child has gone, which ends the loop. The terminal turns line feeds
    // into CR LF, so that is undone before printing.
    const std::string driver = R"(
import os, pty, signal, sys
signal.alarm(60)  # a question that is never answered ends the test, not the run
command = sys.argv[2].split()
answers = sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1]] + command)
shown = b""
while True:
    try:
        chunk = os.read(fd, 1024)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
    if shown.endswith(b"password: ") and answers:
        os.write(fd, answers.pop(0).encode() + b"\n")
_, status = os.waitpid(pid, 0)
sys.stdout.write(shown.decode(errors="replace").replace("\r\n", "\n"))
sys.stdout.write("exit %d\n" % os.waitstatus_to_exitcode(status))
)";
    // Each run types the wrong answer "typo" first, then the right password.
    const auto run = [&](const std::string& command) {
        return RunShell("cd " + Quote(dir.string()) + " && python3 -c " + Quote(driver) + " " + Quote(QUILLON_EXE) +
                        " " + Quote(command) + " typo " + Quote(Password))
            .Out;
    };
    // one question for the archive, again after the wrong answer; the answers never show
    const std::string asked = "[a.zip] trad.txt password: \n"
                              "quillon: a.zip: trad.txt: wrong password\n"
                              "[a.zip] trad.txt password: \n";
    // The whole screen is compared, so an echoed answer would show up as a difference, and so
    // would a second question for aes.txt. The first wrong answer prints an error but does not
    // spoil the exit code.
    EXPECT_EQ(run("extract -q a.zip out"), asked + "exit 0\n");
    EXPECT_EQ(ReadFile(dir / "out" / "trad.txt"), Text);
    EXPECT_EQ(ReadFile(dir / "out" / "aes.txt"), Text);
    EXPECT_EQ(run("test a.zip"), asked + "3 entries OK\nexit 0\n");
}
