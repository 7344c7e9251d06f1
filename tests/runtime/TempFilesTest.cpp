// The table of temporary files being written: what is noted is removed by one
// pass, what was forgotten or never noted stays, and the safe writer notes its
// temporary file exactly while it exists. The last case interrupts a child process.
#include "keel/TempFiles.h"
#include "keel/SafeFile.h"

#include "FreshTestDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name)
{
    return FreshTestDir("tempfiles", name);
}

// The names below dir (relative, sorted), hidden ones included.
std::vector<std::string> NamesBelow(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(e.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// An open descriptor of a folder, closed on scope exit.
struct TFolder {
    int Fd;
    explicit TFolder(const fs::path& dir) : Fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {}
    ~TFolder() { ::close(Fd); }
};

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

} // namespace

TEST(TempFiles, OnePassRemovesWhatIsNotedAndNothingElse)
{
    const fs::path dir = FreshDir("pass");
    for (const char* name : {"noted", "forgotten", "never", "later"})
        std::ofstream(dir / name) << name;
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "deeper") << "x";
    const TFolder folder(dir);
    ASSERT_GE(folder.Fd, 0);

    const int one = keel::NoteTempFile(folder.Fd, "noted");
    const int two = keel::NoteTempFile(folder.Fd, "sub/deeper"); // a path below the folder works too
    const int gone = keel::NoteTempFile(folder.Fd, "forgotten");
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    ASSERT_GE(gone, 0);
    EXPECT_NE(one, two);
    keel::ForgetTempFile(gone);

    EXPECT_EQ(keel::RemoveTempFiles(), 2);
    EXPECT_EQ(NamesBelow(dir), (std::vector<std::string>{"forgotten", "later", "never", "sub"}));
    EXPECT_EQ(keel::RemoveTempFiles(), 0); // each noted file is removed once

    // the owners forget their slots; a slot taken afresh serves a new file
    keel::ForgetTempFile(one);
    keel::ForgetTempFile(two);
    const int again = keel::NoteTempFile(folder.Fd, "later");
    EXPECT_GE(again, 0);
    EXPECT_EQ(keel::RemoveTempFiles(), 1);
    EXPECT_FALSE(fs::exists(dir / "later"));
    keel::ForgetTempFile(again);
}

TEST(TempFiles, NamesThatDoNotFitAreNotNotedNorCutShort)
{
    const fs::path dir = FreshDir("long");
    // A file whose path below the folder is as long as a noted name may be: the
    // name one letter longer is refused, never cut short to this file's.
    const std::string a(200, 'a'), b(200, 'b');
    const std::string kept = a + "/" + b + "/" + std::string(keel::TempNameCapacity - 1 - 402, 'c');
    ASSERT_EQ(kept.size(), keel::TempNameCapacity - 1);
    fs::create_directories(dir / a / b);
    std::ofstream(dir / kept) << "someone's";
    const TFolder folder(dir);

    EXPECT_EQ(keel::NoteTempFile(folder.Fd, kept + "c"), -1);
    EXPECT_EQ(keel::NoteTempFile(folder.Fd, ""), -1);
    EXPECT_EQ(keel::NoteTempFile(folder.Fd, std::string("ab\0c", 4)), -1);
    EXPECT_EQ(keel::RemoveTempFiles(), 0);
    EXPECT_TRUE(fs::exists(dir / kept));

    const int slot = keel::NoteTempFile(folder.Fd, kept); // the longest that fits is taken whole
    EXPECT_GE(slot, 0);
    EXPECT_EQ(keel::RemoveTempFiles(), 1);
    EXPECT_FALSE(fs::exists(dir / kept));
    keel::ForgetTempFile(slot);
}

// The safe writer's temporary files are noted while they exist: a pass removes
// the uncommitted one and leaves the committed file and the owner's later steps
// working (its commit fails, its destructor finds nothing left to remove).
TEST(TempFiles, SafeFileIsNotedUntilCommitted)
{
    const fs::path dir = FreshDir("safefile");
    keel::TDestination destination(Backslashed(dir.string()));
    auto open = std::make_unique<keel::TSafeFile>(destination, "sub\\open.bin");
    keel::TSafeFile done(destination, "done.bin");
    open->Write("open", 4);
    done.Write("done", 4);
    ASSERT_TRUE(done.Commit());
    std::string link;
    ASSERT_EQ(destination.MakeLink("link", "done.bin", keel::SystemTime, true, link), keel::TWriteStatus::Ok);
    ASSERT_EQ(NamesBelow(dir / "sub").size(), 1u); // the temporary file

    EXPECT_EQ(keel::RemoveTempFiles(), 1);
    EXPECT_EQ(NamesBelow(dir), (std::vector<std::string>{"done.bin", "link", "sub"}));
    EXPECT_FALSE(open->Commit());
    open.reset();
    EXPECT_EQ(NamesBelow(dir), (std::vector<std::string>{"done.bin", "link", "sub"}));
    EXPECT_EQ(keel::RemoveTempFiles(), 0);
}

// A child writes a file and is interrupted: the file goes and the child ends by
// the signal. A signal ignored before the handlers were installed stays ignored
// (nohup's SIGHUP).
TEST(TempFiles, InterruptionRemovesTheFilesAndEndsByTheSignal)
{
    const struct {
        int Ignored; // set to SIG_IGN before the handlers go in (0: none)
        int Sent[2]; // raised in turn (0: none)
        int EndedBy;
    } cases[] = {
        {0, {SIGINT, 0}, SIGINT},
        {0, {SIGTERM, 0}, SIGTERM},
        {0, {SIGHUP, 0}, SIGHUP},
        {SIGHUP, {SIGHUP, SIGTERM}, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.EndedBy);
        const fs::path dir = FreshDir("interrupted");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (const int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, s == c.Ignored ? SIG_IGN : SIG_DFL);
            keel::RemoveTempFilesWhenInterrupted();
            keel::TDestination destination(dir.string());
            keel::TSafeFile file(destination, "a\\b.bin");
            file.Write("partial", 7);
            for (const int s : c.Sent)
                if (s != 0)
                    ::raise(s);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.EndedBy);
        EXPECT_EQ(NamesBelow(dir), std::vector<std::string>{"a"});
    }
}
