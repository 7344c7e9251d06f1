// quillon extract interrupted by a signal while it writes large entries: the
// hidden temporary files go with it, and it ends by the signal as any program
// does, whether it writes on its one thread or two workers write at once.
#include "BitWriter.h"
#include "QuillonRig.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace qrig;

namespace {

// 258 MiB and a byte of zeros: a literal, then matches of 258 bytes one back.
constexpr uint32_t ZeroMatches = 1 << 20;
constexpr uint32_t ZerosSize = 1 + 258 * ZeroMatches;

std::vector<uint8_t> DeflatedZeros()
{
    ziptest::TDeflateWriter w;
    w.FixedBlock(true).Literal(0);
    for (uint32_t i = 0; i < ZeroMatches; ++i)
        w.Match(258, 1);
    w.EndOfBlock();
    return w.Bytes();
}

uint32_t ZerosCrc()
{
    const std::vector<uint8_t> zeros(1 << 20);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t left = ZerosSize; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(zeros.size()));
        crc = CrcUpdate(crc, zeros.data(), static_cast<int32_t>(n));
        left -= n;
    }
    return ~crc;
}

// The zeros deflated as the first and the last of 17 entries, small stored ones
// between: a worker takes 16 entries in a row, so with two workers both large
// entries are written at once. The builder takes CRC and size from the plain
// bytes, which are not kept, so they go in afterwards.
std::vector<uint8_t> ZerosArchive()
{
    ziptest::TZipBuilder builder;
    const std::vector<uint8_t> data = DeflatedZeros();
    for (int i = 0; i <= 16; ++i) {
        ziptest::TEntryLayout e;
        e.Name = "entry" + std::to_string(i);
        e.Data = ziptest::Bytes(e.Name);
        if (i == 0 || i == 16) {
            e.Method = 8;
            e.Data = data;
        }
        builder.Add(e);
    }
    std::vector<uint8_t> zip = builder.Build();
    const auto get = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes; i-- > 0;)
            v = v << 8 | zip[at + i];
        return v;
    };
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const uint32_t crc = ZerosCrc();
    const size_t end = zip.size() - 22; // the end record, no comment
    size_t at = get(end + 16, 4);
    for (uint32_t i = 0; i < get(end + 10, 2); ++i) {
        const size_t local = get(at + 42, 4);
        if (get(at + 10, 2) == 8) {
            put(at + 16, crc);
            put(at + 24, ZerosSize);
            put(local + 14, crc);
            put(local + 22, ZerosSize);
        }
        at += 46 + get(at + 28, 2) + get(at + 30, 2) + get(at + 32, 2);
    }
    return zip;
}

// `quillon extract -q zeros.zip D` in dir on `threads` threads, started as from a
// shell: the three signals at their default action, none blocked.
pid_t StartExtract(const fs::path& dir, const char* threads)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        ::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0)
        ::_exit(127);
    ::setenv("QUILLON_THREADS", threads, 1);
    ::execl(QUILLON_EXE, "quillon", "extract", "-q", "zeros.zip", "D", static_cast<char*>(nullptr));
    ::_exit(127);
}

// The writer's hidden temporary files in dir.
std::vector<std::string> TempFiles(const fs::path& dir)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(".quillon-"))
            found.push_back(it->path().filename().string());
    return found;
}

} // namespace

TEST(Interrupt, SignalsRemoveTheFilesBeingWritten)
{
    const fs::path dir = ThisTestDir("quillon");
    WriteFile(dir / "zeros.zip", ZerosArchive());

    const struct {
        int Signal;
        const char* Threads;
        size_t Writing; // files written at once
    } cases[] = {
        {SIGINT, "1", 1}, {SIGTERM, "1", 1}, {SIGHUP, "1", 1}, {SIGINT, "2", 2}, {SIGTERM, "2", 2}, {SIGHUP, "2", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.Signal)) + ", threads " + c.Threads);
        const fs::path d = dir / "D";
        fs::remove_all(d);
        const pid_t pid = StartExtract(dir, c.Threads);
        ASSERT_GT(pid, 0);

        // Once the files are being written, the process is held while the signal
        // is sent, so that the signal surely comes in the middle of the writing.
        int status = 0;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TempFiles(d).size() < c.Writing && !ended && std::chrono::steady_clock::now() < deadline) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!ended) {
            ::kill(pid, SIGSTOP);
            ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
            ended = !WIFSTOPPED(status);
        }
        if (ended) {
            ADD_FAILURE() << "quillon ended before the signal, status " << status;
            continue;
        }
        const size_t writing = TempFiles(d).size();
        ::kill(pid, c.Signal);
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        EXPECT_EQ(writing, c.Writing) << "files being written when the signal came";
        EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.Signal);
        EXPECT_EQ(TempFiles(d), std::vector<std::string>{});
    }
}
