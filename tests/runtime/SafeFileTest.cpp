// The safe writer against hostile destinations: links at the file's path and in
// its folders, a full disk, a target that cannot be replaced, a killed process and
// concurrent runs. Each case checks that nothing outside the destination changed
// and that no partial file appears under a final name.
#include "keel/SafeFile.h"
#include "keel/SafePath.h"
#include "keel/Thread.h"

#include "FreshTestDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path FreshDir(const std::string& name)
{
    return FreshTestDir("safefile", name);
}

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file is there.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder must exist already, as ofstream makes none. The stream is a temporary, so the file is
// closed and complete when the statement ends.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The path as the writer takes it: '\' separators.
std::string Backslashed(std::string path)
{
    // An absolute root such as /tmp/d becomes \tmp\d. Only the root needs this, as the tests write
    // their relative paths with '\' already.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Writes `bytes` to `relative` below `root` and commits.
bool WriteBelow(const fs::path& root, const std::string& relative, const std::string& bytes,
                std::string* reason = nullptr, keel::TWriteStatus* status = nullptr)
{
    keel::TDestination destination(Backslashed(root.string()));
    keel::TSafeFile file(destination, relative);
    // The count is not looked at: for a refused path or a failed write, Commit has to report the
    // failure.
    file.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    const bool ok = file.Commit();
    // Reason and status are read after Commit, since a failure to put the file in place can be
    // known only then.
    if (reason)
        *reason = file.Reason();
    if (status)
        *status = file.Status();
    return ok;
}

// Names in a folder, the writer's temporary files included.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // directory_iterator gives names in no fixed order, and the tests compare the whole list. That
    // makes a leftover temporary file fail them as well.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process and returns its wait status.
int InChild(const std::function<void()>& body)
{
    // The child works on a copy of the memory, so nothing it sets or expects reaches the parent;
    // only files and the wait status do.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A body that returns counts as exit code 0. To report a failure it calls _exit itself,
        // which also keeps the child from running on into the remaining tests.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The raw status lets callers tell an exit from a death by signal with the WIF macros.
    return status;
}

} // namespace

TEST(SafeFile, HostileDestinations)
{
    const struct {
        const char* what;
        // prepares the destination D and the outside folder O; the entry is D/a/x.txt or D/x.txt
        std::function<void(const fs::path& d, const fs::path& o)> prepare;
        const char* relative;
        bool written;      // the entry lands under its final name
        // Looked for as a substring, so the rest of the message may change.
        const char* error; // part of the reason when it does not
    } cases[] = {
        {"link to a file outside at the entry's path",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "victim", d / "x.txt"); }, "x.txt", true,
         ""},
        {"dangling link at the entry's path",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "nothing", d / "x.txt"); }, "x.txt", true,
         ""},
        {"hard link to a file outside",
         [](const fs::path& d, const fs::path& o) { fs::create_hard_link(o / "victim", d / "x.txt"); }, "x.txt", true,
         ""},
        {"link to a folder outside in the path",
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "a"); }, "a\\x.txt", false,
         "folder a is a link"},
        {"link to a folder outside, deeper",
         [](const fs::path& d, const fs::path& o) {
             // Here a is a real folder and the link comes second, so a check of the first folder
             // alone would not be enough.
             fs::create_directories(d / "a");
             fs::create_directory_symlink(o, d / "a" / "b");
         },
         "a\\b\\x.txt", false, "folder b is a link"},
        {"a file where a folder should be", [](const fs::path& d, const fs::path&) { WriteFile(d / "a", "file"); },
         "a\\x.txt", false, "cannot open folder a"},
        {"a folder at the entry's path",
         [](const fs::path& d, const fs::path&) { fs::create_directories(d / "x.txt" / "inside"); }, "x.txt", false,
         "cannot put it in place"},
        {"\"..\" in the path", [](const fs::path&, const fs::path&) {}, "a\\..\\..\\x.txt", false, "\"..\""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a folder of its own, so a link or file prepared for one cannot affect
        // the next.
        const fs::path base = FreshDir("hostile" + std::to_string(n++));
        const fs::path d = base / "D";
        const fs::path o = base / "O";
        fs::create_directories(d);
        fs::create_directories(o);
        // A write that followed a link would turn this into "NEW", or add a second name to O.
        WriteFile(o / "victim", "ORIG");
        c.prepare(d, o);

        std::string reason;
        const bool ok = WriteBelow(d, c.relative, "NEW", &reason);
        EXPECT_EQ(ok, c.written) << reason;
        // nothing outside the destination changed
        EXPECT_EQ(ReadFile(o / "victim"), "ORIG");
        // Catches files created through a link, which the content of victim would not show:
        // "nothing" through the dangling link, or x.txt through a linked folder.
        EXPECT_EQ(Names(o), std::vector<std::string>{"victim"});
        if (c.written) {
            // symlink_status looks at the name itself, where status would follow a link. The link
            // must have been replaced by a regular file.
            EXPECT_FALSE(fs::is_symlink(fs::symlink_status(d / "x.txt")));
            EXPECT_EQ(ReadFile(d / "x.txt"), "NEW");
            // After prepare the hard-linked file has a count of 2. A count of 1 shows that x.txt
            // is a new file and no longer shares its data with victim.
            EXPECT_EQ(fs::hard_link_count(d / "x.txt"), 1u);
        } else {
            EXPECT_NE(reason.find(c.error), std::string::npos) << reason;
        }
        // no temporary file stays behind
        for (const auto& e : fs::recursive_directory_iterator(d, fs::directory_options::none))
            EXPECT_EQ(e.path().filename().string().find(".quillon-"), std::string::npos) << e.path();
    }
}

TEST(SafeFile, NothingUnderTheFinalNameBeforeCommit)
{
    const fs::path d = FreshDir("commit");
    WriteFile(d / "x.txt", "older");
    keel::TDestination destination(Backslashed(d.string()));
    {
        // The inner scope makes the destructor run before the folder is listed below.
        keel::TSafeFile file(destination, "sub\\x.txt");
        EXPECT_EQ(file.Write("part", 4), 4);
        EXPECT_FALSE(fs::exists(d / "sub" / "x.txt"));
        // destroyed without commit: a failure, a stop
    }
    // The folder made for the entry stays although its file was dropped, which is why "sub" is in
    // the list at the end of this block.
    EXPECT_EQ(Names(d / "sub"), std::vector<std::string>{});
    {
        keel::TSafeFile file(destination, "x.txt");
        EXPECT_EQ(file.Write("new", 3), 3);
        // The bytes written so far are kept elsewhere, so a reader still sees the old content
        // until Commit.
        EXPECT_EQ(ReadFile(d / "x.txt"), "older");
        EXPECT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFile(d / "x.txt"), "new");
    EXPECT_EQ(Names(d), (std::vector<std::string>{"sub", "x.txt"}));

    // a stop request: the writes take nothing more and the file never appears
    keel::TStopFlag stop;
    // The flag is passed by pointer and declared before the file, so it outlives it.
    keel::TSafeFile file(destination, "stopped.txt", &stop);
    EXPECT_EQ(file.Write("ab", 2), 2);
    stop.Request();
    // A write returns the number of bytes it took: 2 before the request, 0 after it.
    EXPECT_EQ(file.Write("cd", 2), 0);
    // The two bytes taken before the stop are not enough for a commit; a stopped entry is dropped
    // whole.
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(fs::exists(d / "stopped.txt"));
}

TEST(SafeFile, FullDiskIsAWriteFailureWithTheSystemsReason)
{
    const fs::path d = FreshDir("full");
    WriteFile(d / "big.bin", "older");
    // A file-size limit stands in for a full disk: writes past it fail with EFBIG.
    const int status = InChild([&] {
        // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write return
        // EFBIG, which is the failure to be tested.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit holds for the whole process and lowers the hard limit too, so it is set in a
        // child where it cannot touch later tests.
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string block(32768, 'b');
        keel::TDestination destination(Backslashed(d.string()));
        keel::TSafeFile file(destination, "big.bin");
        // 8 blocks of 32 KiB are 256 KiB against a limit of 64 KiB, so writing goes on after the
        // first failure. The later calls must not hide it.
        for (int i = 0; i < 8; ++i)
            file.Write(block.data(), static_cast<int32_t>(block.size()));
        // Commit stands first because && evaluates from the left, and the status and reason are
        // wanted as they are after it.
        const bool failed = !file.Commit() && file.Status() == keel::TWriteStatus::Failed &&
                            file.Reason() == std::error_code(EFBIG, std::generic_category()).message();
        ::_exit(failed ? 0 : 1);
    });
    // Also fails when the child was ended by a signal, such as a SIGXFSZ that was not ignored.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(d / "big.bin"), "older");
    // _exit runs no destructors, so this list shows that no temporary name was left once Commit
    // had failed.
    EXPECT_EQ(Names(d), std::vector<std::string>{"big.bin"});
}

TEST(SafeFile, AKilledProcessLeavesNoPartialFileUnderTheFinalName)
{
    const fs::path d = FreshDir("killed");
    WriteFile(d / "x.txt", "older");
    // One entry would replace an existing file and the other is new in a new folder; both are open
    // when the process dies.
    const int status = InChild([&] {
        keel::TDestination destination(Backslashed(d.string()));
        keel::TSafeFile file(destination, "x.txt");
        file.Write("half of it", 10);
        keel::TSafeFile fresh(destination, "new\\y.txt");
        fresh.Write("half", 4);
        ::raise(SIGKILL); // killed in the middle of both entries
    });
    // Confirms that the child got as far as the kill. SIGKILL cannot be caught, so no cleanup ran,
    // and only the final names are checked, not what else lies in the folder.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadFile(d / "x.txt"), "older");
    EXPECT_FALSE(fs::exists(d / "new" / "y.txt"));
}

TEST(SafeFile, ConcurrentRunsNeverMixTwoFiles)
{
    const fs::path d = FreshDir("concurrent");
    // The two contents differ in both length and character, so a mixture of them equals neither.
    const std::string first(200000, '1');
    const std::string second(150000, '2');
    std::vector<pid_t> children;
    for (int run = 0; run < 8; ++run) {
        const std::string& bytes = run % 2 == 0 ? first : second;
        // InChild waits for its child before it returns; forking here lets all eight run at the
        // same time.
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int k = 0; k < 20; ++k) {
                // The destination is opened anew in each round, and at the start the processes
                // also compete to create shared\deep.
                keel::TDestination destination(Backslashed(d.string()));
                keel::TSafeFile file(destination, "shared\\deep\\x.bin");
                // Small pieces stretch each write out so that the runs overlap: 200000 bytes take
                // 49 writes, the last of 3392 bytes.
                for (size_t at = 0; at < bytes.size(); at += 4096)
                    file.Write(bytes.data() + at, static_cast<int32_t>(std::min<size_t>(4096, bytes.size() - at)));
                if (!file.Commit())
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    // All children must have ended before the result is read, and each must have committed its 20
    // rounds.
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string result = ReadFile(d / "shared" / "deep" / "x.bin");
    // Which run commits last is left open; the file just has to be one of the two, complete.
    EXPECT_TRUE(result == first || result == second) << "a mixed file of " << result.size() << " bytes";
    EXPECT_EQ(Names(d / "shared" / "deep"), std::vector<std::string>{"x.bin"});
}

TEST(SafePath, RefusedPathsAndWindowsNames)
{
    // Device names are refused in either case and with an extension (aux.txt, COM1.log), but only
    // as the whole name before the dot: CONSOLE and COM0 pass. Empty pieces and "." inside a path
    // are accepted, while ".." is refused with either set of rules.
    const struct {
        const char* path;
        bool windows;
        const char* refusal; // empty: accepted
    } cases[] = {
        {"a\\b\\c.txt", true, ""},
        {"a\\\\.\\b", false, ""},
        {"..\\x", false, "\"..\""},
        {"a\\..\\..\\x", false, "\"..\""},
        {"a\\", false, "no file name"},
        {"", false, "no file name"},
        {"CON", true, "device"},
        {"aux.txt", true, "device"},
        {"sub\\NUL", true, "device"},
        {"COM1.log", true, "device"},
        {"lpt9", true, "device"},
        {"conin$", true, "device"},
        {"name.", true, "trailing dot"},
        {"dir \\x", true, "trailing dot"},
        {"C:x", true, "drive or a stream"},
        {"a\\b:stream", true, "drive or a stream"},
        {"perl\\Foo::Bar.3pm", true, "drive or a stream"},
        {"perl\\Foo::Bar.3pm", false, ""}, // ':' is a letter outside Windows
        {"CON", false, ""},                // a plain name outside Windows
        {"COM0", true, ""},
        {"CONSOLE", true, ""},
        {"console.txt", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The rules are chosen by the argument and not by the platform, so the Windows cases run
        // everywhere.
        const keel::TRelativePath split = keel::SplitRelativePath(c.path, c.windows);
        if (*c.refusal == 0)
            EXPECT_EQ(split.Refusal, "");
        else
            EXPECT_NE(split.Refusal.find(c.refusal), std::string::npos) << split.Refusal;
    }
    // 32767 times "a\" and the final "x" make 65535 characters, over the limit although each
    // single name is one letter long.
    const std::string deep = [] {
        std::string s;
        for (int i = 0; i < 32767; ++i)
            s += "a\\";
        return s + "x";
    }();
    EXPECT_NE(keel::SplitRelativePath(deep, false).Refusal.find("name too long"), std::string::npos);
    // Max - 2 letters, a separator and "x" make exactly MaxRelativePathLen, which is still
    // accepted.
    const std::string longest = std::string(keel::MaxRelativePathLen - 2, 'a') + "\\x";
    EXPECT_EQ(keel::SplitRelativePath(longest, false).Refusal, "");
}

TEST(SafePath, NamesThatLeaveTheDestination)
{
    // A leading separator is refused with both sets of rules, unlike an empty piece in the middle
    // of a path. A ':' or a piece of dots and spaces such as "..." matters only with Windows
    // names.
    const struct {
        const char* name;
        bool unsafe;    // with Windows names
        bool elsewhere; // where ':' is a letter and only ".." climbs
    } cases[] = {
        {"a.txt", false, false},
        {"a\\b\\c.txt", false, false},
        {"a..b", false, false},
        {".hidden", false, false},
        {"a\\.\\b", false, false},
        {"..", true, true},
        {"..\\evil", true, true},
        {"a\\..\\..\\evil", true, true},
        {"a\\..", true, true},
        {"\\etc\\passwd", true, true},
        {"\\\\server\\share\\x", true, true},
        {"C:\\x", true, false},
        {"C:x", true, false},
        {"a\\b:stream", true, false},
        {"man\\perl::Module.3pm", true, false},
        {"\\\\\\", true, true},
        {"", true, true},
        {"a\\...\\x", true, false}, // Windows drops trailing dots: "..." climbs there
        {"a\\.. \\x", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // an empty name is no escape, but it names no file either
        const auto refused = [&](bool windows) {
            const keel::TRelativePath split = keel::SplitRelativePath(c.name, windows);
            // In this table every refusal but that of the empty name must also be marked as an
            // escape. "C:\x" is refused and escapes with Windows names, and is neither without
            // them.
            EXPECT_EQ(split.Escapes, *c.name != 0 && !split.Refusal.empty()) << split.Refusal;
            return !split.Refusal.empty();
        };
        EXPECT_EQ(refused(true), c.unsafe);
        EXPECT_EQ(refused(false), c.elsewhere);
    }
}

TEST(SafeFile, ManyFilesInFewFolders)
{
    const fs::path d = FreshDir("many");
    // One destination serves all 300 files, so the same folders are asked for again and again
    // through it.
    keel::TDestination destination(Backslashed(d.string()));
    // i % 3 and i % 2 together give 6 folders with 50 files each.
    for (int i = 0; i < 300; ++i) {
        const std::string relative =
            "f" + std::to_string(i % 3) + "\\g" + std::to_string(i % 2) + "\\" + std::to_string(i) + ".txt";
        keel::TSafeFile file(destination, relative);
        const std::string bytes = std::to_string(i);
        file.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        // ASSERT stops at the first failure instead of repeating it for the files that follow.
        ASSERT_TRUE(file.Commit()) << file.Reason();
    }
    // 37 leaves 1 when divided by 6, so the nine samples 0, 37 up to 296 step through all six
    // folders.
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(
            ReadFile(d / ("f" + std::to_string(i % 3)) / ("g" + std::to_string(i % 2)) / (std::to_string(i) + ".txt")),
            std::to_string(i));
}

// Without replacing, what is at the final name stays, whatever it is; folders,
// links and lookups go through the same checks as files.
TEST(SafeFile, CommitWithoutReplacingKeepsWhatIsThere)
{
    const fs::path d = FreshDir("keep");
    WriteFile(d / "file", "older");
    // The target is relative to the link's own folder, so the link leads to the file beside it.
    fs::create_symlink("file", d / "link");
    keel::TDestination destination(Backslashed(d.string()));
    for (const char* name : {"file", "link"}) {
        SCOPED_TRACE(name);
        keel::TSafeFile file(destination, name);
        file.Write("new", 3);
        EXPECT_FALSE(file.Commit(false));
        // Exists sets a taken name apart from a failed write. For "link" the name itself counts,
        // not what it points to.
        EXPECT_EQ(file.Status(), keel::TWriteStatus::Exists);
    }
    // Would read "new" if the second round had written through the link.
    EXPECT_EQ(ReadFile(d / "file"), "older");
    EXPECT_TRUE(fs::is_symlink(d / "link"));
    EXPECT_EQ(Names(d), (std::vector<std::string>{"file", "link"}));

    keel::TSafeFile fresh(destination, "sub\\new");
    fresh.Write("new", 3);
    // 0100750 is a whole Unix mode, the regular file type together with permissions 0750, and the
    // time is in seconds since 1970. Both are given before Commit and checked on the finished
    // file.
    fresh.SetAttributes(0100750, 1000000000);
    EXPECT_TRUE(fresh.Commit(false));
    EXPECT_EQ(fs::status(d / "sub" / "new").permissions(), static_cast<fs::perms>(0750));
    EXPECT_EQ(fs::last_write_time(d / "sub" / "new"),
              fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1000000000))));

    std::string reason;
    EXPECT_EQ(destination.MakeFolders("a\\b\\c", reason), keel::TWriteStatus::Ok);
    // An existing link is not accepted as a folder on the way, just as for files.
    EXPECT_EQ(destination.MakeFolders("link\\x", reason), keel::TWriteStatus::Refused) << reason;
    // Seen from a, "../../file" leads above the destination. The target is stored as the text it
    // is, and read_symlink below gets it back unchanged.
    EXPECT_EQ(destination.MakeLink("a\\to-file", "../../file", keel::SystemTime, false, reason),
              keel::TWriteStatus::Ok);
    // The name is taken by now, so the call reports Exists and the first target stays.
    EXPECT_EQ(destination.MakeLink("a\\to-file", "other", keel::SystemTime, false, reason), keel::TWriteStatus::Exists);
    EXPECT_EQ(fs::read_symlink(d / "a" / "to-file"), "../../file");
    // A link is reported as a link and not as the file behind it, and nothing is looked up through
    // it. "a\..\file" is Missing although file exists, because a path with ".." is refused here
    // too.
    const struct {
        const char* path;
        keel::TPathKind kind;
    } lookups[] = {{"file", keel::TPathKind::File},       {"link", keel::TPathKind::Link},
                   {"a\\b", keel::TPathKind::Folder},     {"missing", keel::TPathKind::Missing},
                   {"link\\x", keel::TPathKind::Missing}, {"a\\..\\file", keel::TPathKind::Missing}};
    for (const auto& l : lookups)
        EXPECT_EQ(destination.Lookup(l.path), l.kind) << l.path;
}
