// The extraction worker against the rest of the element: requests that arrive
// while it runs are refused and touch nothing, and destroying the element stops
// it promptly (also inside a large entry and while it waits for the window
// thread) without leaving a partly written file.
#include "ElementRig.h"

#include <atomic>

using namespace rig;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

// An archive in memory whose reads by the worker can be held back (Open false; the
// window thread, which tests an archive before it starts one, passes) or slowed
// down, and counted. One thread reads at a time; the switches may be set from any.
class TGateStream final : public keel::TStream {
public:
    explicit TGateStream(const std::vector<uint8_t>& bytes) : Inner(bytes) {}

    std::atomic<bool> Open{true};
    std::atomic<int> DelayMs{0};
    std::atomic<int> Reads{0};
    std::atomic<int> Seeks{0};
    std::atomic<bool> Holding{false}; // a read waits at the closed gate
    const std::thread::id Window = std::this_thread::get_id();

    int64_t Size() override { return Inner.Size(); }
    int64_t Seek(int64_t position) override
    {
        Seeks.fetch_add(1);
        return Inner.Seek(position);
    }
    int64_t Position() override { return Inner.Position(); }
    int32_t Read(void* buffer, int32_t count) override
    {
        while (!Open.load() && std::this_thread::get_id() != Window) {
            Holding = true;
            std::this_thread::sleep_for(1ms);
        }
        Holding = false;
        if (const int delay = DelayMs.load(); delay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        Reads.fetch_add(1);
        return Inner.Read(buffer, count);
    }
    int32_t Write(const void*, int32_t) override { return 0; }

private:
    keel::TMemoryStream Inner;
};

const std::string Busy = "onError: Busy: an extraction is running, the request was not carried out";

std::string Pattern(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
}

bool FinalProgressArrived(const TRecorder& log)
{
    const Lines progress = log.On(PointProgress);
    return !progress.empty() && progress.back() == "0";
}

// Every file below dir holds exactly what the archive gives for its name.
void ExpectOnlyWholeFiles(const fs::path& dir, const std::map<std::string, std::string>& contents)
{
    if (!fs::exists(dir))
        return;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file())
            continue;
        const std::string name = fs::relative(e.path(), dir).generic_string();
        ASSERT_TRUE(contents.count(name)) << name;
        EXPECT_TRUE(ReadFile(e.path()) == contents.at(name)) << name << " is not whole";
    }
}

} // namespace

using Worker = TElementTest;

TEST_F(Worker, RequestsWhileItRunsAreRefusedAndTouchNothing)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "other.zip", TZipBuilder().Stored("other", "").Build());
    TGateStream archive(TZipBuilder().Stored("a", "A").Stored("b", "B").Stored("c", "C").Build());
    TUnZipRig rig(TUnZipMode::Stream);
    core::TData request = core::TData::FromStream(&archive);
    rig.UnZip->doLoadZip(request, 0);
    rig.Log->Got.clear();

    archive.Open = false; // the worker waits at its first read
    rig.UnZipAll((dir / "out").string());
    ASSERT_TRUE(rig.UnZip->IsExtracting());
    while (!archive.Holding)
        std::this_thread::sleep_for(1ms);
    const int seeks = archive.Seeks;
    const int reads = archive.Reads;
    rig.LoadZip();
    rig.UnZip->Mode = TUnZipMode::Folder;
    // a file picked now opens when the extraction ends
    rig.LoadZip((dir / "other.zip").string());
    rig.UnZipFile("a");
    rig.UnZipAll((dir / "second").string());
    EXPECT_EQ(rig.Log->On(PointError), Lines(3, Busy.substr(9)));
    ASSERT_EQ(rig.Log->On(PointStatusInfo).size(), 1u);
    EXPECT_TRUE(rig.Log->On(PointStatusInfo)[0].starts_with(
        "An extraction is running: " + (dir / "other.zip").string() + " opens when it ends."));
    EXPECT_EQ(rig.UnZip->ZipStream, &archive);
    EXPECT_EQ(archive.Seeks, seeks) << "the archive was not moved";
    EXPECT_EQ(archive.Reads, reads);
    EXPECT_EQ(rig.UnZip->OutFolder, ElementPath(dir / "out") + "\\");

    archive.Open = true;
    ASSERT_TRUE(PumpUntil(app, [&] { return FinalProgressArrived(*rig.Log); }));
    EXPECT_EQ(rig.Log->On(PointProgress), (Lines{"1", "2", "3", "0"}));
    EXPECT_EQ(rig.Log->On(PointError).size(), 3u);
    EXPECT_EQ(ReadFile(dir / "out" / "c"), "C");
    EXPECT_FALSE(fs::exists(dir / "second"));
    // finished: the file picked meanwhile is loaded
    EXPECT_EQ(rig.Log->On(PointLoadZIP).back(), "other\r\n");
    EXPECT_EQ(rig.UnZip->ZipName, (dir / "other.zip").string());
}

TEST_F(Worker, RequestsRacingTheExtractionNeverDisturbIt)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    TZipBuilder builder;
    std::map<std::string, std::string> contents;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "f" + std::to_string(i);
        contents[name] = Pattern(40000 + static_cast<size_t>(i) * 1000, static_cast<char>(i));
        builder.Stored(name, contents[name]);
    }
    WriteFile(dir / "a.zip", builder.Build());
    TUnZipRig rig;
    rig.LoadZip((dir / "a.zip").string());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        rig.Log->Got.clear();
        const fs::path out = dir / ("out" + std::to_string(round));
        rig.UnZipAll(out.string());
        // the window thread goes on sending requests while it takes progress values
        int requests = 0;
        ASSERT_TRUE(PumpUntil(app, [&] {
            rig.UnZipFile("f3");
            rig.LoadZip((dir / "a.zip").string());
            ++requests;
            return FinalProgressArrived(*rig.Log);
        }));
        const Lines progress = rig.Log->On(PointProgress);
        ASSERT_EQ(progress.size(), 31u);
        for (size_t i = 0; i < 30; ++i)
            EXPECT_EQ(progress[i], std::to_string(i + 1));
        EXPECT_TRUE(rig.Log->On(PointError).size() + rig.Log->On(PointStream).size() >= static_cast<size_t>(requests))
            << "each request was refused or carried out";
        // the archive picked meanwhile is listed at the end (its listing clears the
        // viewer and refuses what comes while it runs)
        for (const std::string& s : rig.Log->On(PointStream))
            EXPECT_TRUE(s == contents["f3"] + " @end" || s == " @end");
        for (const std::string& e : rig.Log->On(PointError))
            EXPECT_TRUE("onError: " + e == Busy ||
                        e == "Busy: the archive is being listed, the request was not carried out")
                << e;
        ExpectOnlyWholeFiles(out, contents);
        EXPECT_EQ(ReadFile(out / "f29"), contents["f29"]);
    }
}

TEST_F(Worker, DestroyedWhileTheWorkerWaitsForTheWindowThread)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    std::map<std::string, std::string> contents = {{"1", "one"}, {"2", "two"}, {"3", "three"}};
    WriteFile(dir / "a.zip", TZipBuilder().Stored("1", "one").Stored("2", "two").Stored("3", "three").Build());
    TRecorder log;
    auto unzip = std::make_unique<TWVUnZip>();
    unzip->Mode = TUnZipMode::Folder;
    LinkToRecorder(*unzip, log);
    Request(*unzip, &TWVUnZip::doLoadZip, (dir / "a.zip").string());
    log.Got.clear();

    Request(*unzip, &TWVUnZip::doUnZipAll, (dir / "out").string());
    // The window thread takes no message: the worker writes "1", then waits for
    // its progress value to be taken.
    while (!(fs::exists(dir / "out" / "1") && ReadFile(dir / "out" / "1") == "one"))
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    unzip.reset();         // must not wait for the window thread
    app.ProcessMessages(); // the abandoned hand-over reaches nobody
    EXPECT_EQ(log.Got, (Lines{"onProgresMax: 3"}));
    ExpectOnlyWholeFiles(dir / "out", contents);
    EXPECT_FALSE(fs::exists(dir / "out" / "3"));
}

TEST_F(Worker, DestroyedInsideALargeEntryLeavesNoPartOfIt)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    const std::string big = Pattern(4 << 20, 'b'); // 128 output flushes of 32 KiB
    TGateStream archive(TZipBuilder().Stored("small", "s").Stored("sub/big.bin", big).Stored("last", "l").Build());
    fs::create_directories(dir / "out" / "sub");
    TRecorder log;
    auto unzip = std::make_unique<TWVUnZip>();
    unzip->Mode = TUnZipMode::Stream;
    LinkToRecorder(*unzip, log);
    core::TData request = core::TData::FromStream(&archive);
    unzip->doLoadZip(request, 0);

    archive.DelayMs = 2;
    Request(*unzip, &TWVUnZip::doUnZipAll, (dir / "out").string());
    // take values until the large entry has begun to be written, beside the old file
    const fs::path target = dir / "out" / "sub" / "big.bin";
    const auto others = [&] {
        std::vector<fs::path> found;
        for (const auto& f : fs::directory_iterator(dir / "out" / "sub"))
            if (f.path() != target)
                found.push_back(f.path());
        return found;
    };
    ASSERT_TRUE(PumpUntil(app, [&] {
        const std::vector<fs::path> temp = others();
        return !temp.empty() && fs::file_size(temp.front()) >= 32768;
    }));
    EXPECT_FALSE(fs::exists(target)) << "the final name appears only when the file is whole";
    const int readsAtStop = archive.Reads.load();
    unzip.reset();
    EXPECT_LE(archive.Reads.load() - readsAtStop, 2) << "stopped at the next flush";
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(others().empty()) << "no part of the new file stays";
    EXPECT_EQ(ReadFile(dir / "out" / "small"), "s");
    EXPECT_FALSE(fs::exists(dir / "out" / "last"));
    app.ProcessMessages();
    EXPECT_EQ(log.On(PointProgress), Lines{"1"});
    EXPECT_TRUE(log.On(PointError).empty());
}

TEST_F(Worker, DestroyedAtAnyMomentLeavesOnlyWholeFiles)
{
    keel::TApplication app;
    const fs::path dir = ThisTestDir();
    TZipBuilder builder;
    std::map<std::string, std::string> contents;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "d" + std::to_string(i % 3) + "/f" + std::to_string(i);
        contents[name] = Pattern(150000, static_cast<char>(i));
        builder.Stored(name, contents[name]);
    }
    WriteFile(dir / "a.zip", builder.Build());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const fs::path out = dir / ("out" + std::to_string(round));
        TRecorder log;
        auto unzip = std::make_unique<TWVUnZip>();
        unzip->Mode = TUnZipMode::Folder;
        LinkToRecorder(*unzip, log);
        Request(*unzip, &TWVUnZip::doLoadZip, (dir / "a.zip").string());
        Request(*unzip, &TWVUnZip::doUnZipAll, out.string());
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(round * 3);
        while (std::chrono::steady_clock::now() < until) {
            if (round % 2 == 0)
                app.ProcessMessages(); // odd rounds leave the worker waiting
            std::this_thread::sleep_for(500us);
        }
        unzip.reset();
        app.ProcessMessages();
        ExpectOnlyWholeFiles(out, contents);
    }
}
