// The element under bad archives and impatient users: nothing lost (every good
// entry written, whatever fails beside it), nothing stale (a failed load or entry
// leaves nothing of what was shown before), every failure in words; and the
// extraction's own controls: the bytes as progress, Cancel, the end told, an
// archive picked meanwhile opened when it ends.
#include "ElementRig.h"

#include <sys/stat.h>

#include <set>

using namespace rig;
using ziptest::TEntryLayout;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// The extraction's own event points, recorded beside the listing's ones.
enum TMorePoint : uint16_t { PointByteMax = 100, PointBytes, PointExtracting };

// Keeps the values of the three extraction events in one list, in the order they arrive, so a test
// can check both their values and their sequence.
class TMoreRecorder : public core::TElement {
public:
    std::vector<std::string> Got;
    // Serves all three events: the index given to core::Link comes back here and picks the name.
    // An index other than the first two is recorded as onExtracting, so a further event needs its
    // own case. A line reads "onExtracting: 1".
    void doRecord(core::TData& value, uint16_t index)
    {
        const char* name = index == PointByteMax ? "onByteProgresMax"
                           : index == PointBytes ? "onByteProgress"
                                                 : "onExtracting";
        Got.push_back(std::string(name) + ": " + value.ToText());
    }
    // Picks one event's values out of the mixed list, in order of arrival. The ": " in the prefix
    // makes the whole name match. std::stoi throws on text that does not start with a number, so
    // this suits only events that carry integers.
    std::vector<int> Values(const char* name) const
    {
        std::vector<int> values;
        for (const std::string& g : Got)
            if (g.starts_with(std::string(name) + ": "))
                values.push_back(std::stoi(g.substr(g.find(": ") + 2)));
        return values;
    }
};

// The element, its recorder of every point, and a window thread to take the worker's values.
struct TElementRun {
    // Members are built in the order they stand, so the application exists before the element does
    // and is destroyed after it. With it, the worker's values arrive while PumpUntil runs on the
    // test's thread.
    keel::TApplication App;
    TUnZipRig Rig;
    TMoreRecorder More;
    fs::path Dir = ThisTestDir();

    TElementRun()
    {
        core::Link(Rig.UnZip->onByteProgresMax, &More, &TMoreRecorder::doRecord, PointByteMax);
        core::Link(Rig.UnZip->onByteProgress, &More, &TMoreRecorder::doRecord, PointBytes);
        core::Link(Rig.UnZip->onExtracting, &More, &TMoreRecorder::doRecord, PointExtracting);
    }
    // Returns the full path, so that a call can be passed straight to Load.
    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        WriteFile(Dir / name, bytes);
        return Dir / name;
    }
    void Load(const fs::path& zip) { Rig.LoadZip(zip.string()); }
    // Extracts into Dir/out and waits for the worker's end.
    void ExtractAll()
    {
        Rig.UnZipAll((Dir / "out").string());
        // A failed assert returns only from ExtractAll; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(PumpUntil(App, [&] { return !Rig.UnZip->IsWorkerRunning(); }));
    }
    // Lists what is on disk below Dir/out, as relative paths with forward slashes and a "/" after
    // folders. The set makes the order of the directory walk irrelevant, and a destination that
    // was never made gives an empty set.
    std::set<std::string> Written() const
    {
        std::set<std::string> files;
        if (fs::exists(Dir / "out"))
            for (const auto& e : fs::recursive_directory_iterator(Dir / "out"))
                files.insert(fs::relative(e.path(), Dir / "out").generic_string() + (e.is_directory() ? "/" : ""));
        return files;
    }
    std::string LastStatus() const
    {
        const Lines status = Rig.Log->On(PointStatusInfo);
        // An empty text stands for no status at all, so that a starts_with check fails normally
        // instead of back() being called on an empty list.
        return status.empty() ? std::string() : status.back();
    }
};

// Fails because of its method, where ziptest::DamagedEntry fails on its checksum; the first row
// below uses both to get two different failures in one run.
TEntryLayout UnsupportedEntry(std::string name)
{
    TEntryLayout e;
    e.Name = std::move(name);
    e.Data = ziptest::Bytes("?");
    e.Plain = ziptest::Bytes("?");
    e.Method = 19; // LZ77 (IBM z/OS): no reader has it
    return e;
}

// The slash at the end of the name makes it a folder, yet it carries one byte of data. The
// extraction is expected to create the folder and report nothing.
TEntryLayout FolderWithData()
{
    TEntryLayout e;
    e.Name = "data/";
    e.Data = ziptest::Bytes("x");
    return e;
}

} // namespace

using NothingLost = TElementTest;

// Each row is a fault the element had: what the user did, and what must hold now.
TEST_F(NothingLost, FaultsOfTheElementStayMended)
{
    const struct {
        const char* fault;
        std::function<void(TElementRun&)> check;
    } rows[] = {
        {"a failing entry stops the extraction and loses the entries after it",
         [](TElementRun& r) {
             // A failing entry stands before each good one, so stopping at either failure would
             // lose b.txt, and stopping at the first would lose both.
             r.Load(r.Write("a.zip", TZipBuilder()
                                         .Add(ziptest::DamagedEntry("bad.txt"))
                                         .Stored("a.txt", "A")
                                         .Add(UnsupportedEntry("lz.bin"))
                                         .Stored("b.txt", "B")
                                         .Build()));
             r.ExtractAll();
             EXPECT_EQ(r.Written(), (std::set<std::string>{"a.txt", "b.txt"}));
             // Both failures share one error text: the first is told in full and the other is only
             // counted, as "(and 1 more)".
             EXPECT_EQ(r.Rig.Log->On(PointError),
                       Lines{"CRCErr: bad.txt: its data do not match their checksum (CRC): the archive is damaged "
                             "(and 1 more)"});
             // Only the start is compared, as further text follows the three spaces.
             EXPECT_TRUE(r.LastStatus().starts_with("UnZipAll: 2 files written to " + (r.Dir / "out").string() +
                                                    ", 2 failed.   "))
                 << r.LastStatus();
         }},
        {"a folder entry holding data ends the extraction",
         [](TElementRun& r) {
             r.Load(r.Write("a.zip",
                            TZipBuilder().Stored("a.txt", "A").Add(FolderWithData()).Stored("b.txt", "B").Build()));
             // The folder is not counted: only a.txt and b.txt are files.
             EXPECT_EQ(r.Rig.UnZip->FileCount, 2);
             r.ExtractAll();
             EXPECT_EQ(r.Written(), (std::set<std::string>{"a.txt", "b.txt", "data/"}));
             EXPECT_TRUE(r.Rig.Log->On(PointError).empty());
         }},
        {"times, execute bits, empty folders and links are lost",
         [](TElementRun& r) {
             // The same packing as a DOS date and time in one 32-bit value: 41 is 2021 - 1980, and
             // the low half holds just the hour.
             const uint32_t may2021 = (41u << 25 | 5u << 21 | 6u << 16) | (10u << 11); // 2021-05-06 10:00
             // The octal modes carry the file type as well as the permissions: 0100000 is a
             // regular file, 040000 a folder and 0120000 a symbolic link, whose data is its
             // target.
             r.Load(r.Write("a.zip", TZipBuilder()
                                         .Add(ziptest::UnixEntry("run.sh", "#!/bin/sh\n", 0100755, may2021))
                                         .Add(ziptest::UnixEntry("empty/", "", 040755))
                                         .Add(ziptest::UnixEntry("link", "run.sh", 0120777))
                                         .Build()));
             r.ExtractAll();
             struct stat st {};
             ASSERT_EQ(stat((r.Dir / "out" / "run.sh").c_str(), &st), 0);
             // The mask drops the file type bits and leaves the permissions.
             EXPECT_EQ(st.st_mode & 0777, 0755u);
             struct tm local {};
             const time_t mtime = st.st_mtime;
             localtime_r(&mtime, &local);
             // The year is enough to tell the stored time from the time of the extraction, and no
             // time zone can shift a day in May into another year.
             EXPECT_EQ(local.tm_year + 1900, 2021);
             EXPECT_TRUE(fs::is_directory(r.Dir / "out" / "empty"));
             EXPECT_TRUE(fs::is_symlink(r.Dir / "out" / "link"));
         }},
        {"a failed load leaves the old archive shown, and UnZipAll makes an empty folder",
         [](TElementRun& r) {
             // A good archive is loaded first so that there is something to clear, and the log is
             // then emptied so that only the failed load is seen.
             r.Load(r.Write("good.zip", TZipBuilder().Stored("a.txt", "A").Build()));
             const fs::path bad = r.Write("notzip.txt", ziptest::Bytes("just text"));
             r.Rig.Log->Got.clear();
             r.Load(bad);
             // Exactly one empty text must reach each of the three displays; sending nothing would
             // leave the old archive's text there.
             EXPECT_EQ(r.Rig.Log->On(PointLoadZIP), Lines{""});
             EXPECT_EQ(r.Rig.Log->On(PointAllInfo), Lines{""});
             EXPECT_EQ(r.Rig.Log->On(PointStatusInfo), Lines{""});
             EXPECT_EQ(r.Rig.UnZip->FileCount, 0);
             r.Rig.Log->Got.clear();
             r.Rig.UnZipAll((r.Dir / "out").string());
             // The log was cleared after the load, so this error comes from UnZipAll itself, which
             // repeats why the load failed. It is checked without waiting for a worker, and the
             // destination must not even be created.
             EXPECT_EQ(r.Rig.Log->On(PointError),
                       Lines{"Error Accessing file: " + bad.string() + ": not a ZIP archive"});
             EXPECT_FALSE(fs::exists(r.Dir / "out"));
         }},
        {"a damaged directory after the first entry cuts the listing short without a word",
         [](TElementRun& r) {
             std::vector<uint8_t> bytes =
                 TZipBuilder().Stored("one", "1").Stored("two", "2").Stored("three", "3").Build();
             // Breaks the signature of the second central header (the index counts from 0), so the
             // directory walk gets through "one" and fails at "two".
             bytes[ziptest::CentralHeaderAt(bytes, 1)] = 'X';
             r.Load(r.Write("a.zip", bytes));
             EXPECT_EQ(r.Rig.Log->On(PointLoadZIP).back(), "one\r\n");
             EXPECT_EQ(r.Rig.Log->On(PointError).size(), 1u);
             EXPECT_TRUE(r.LastStatus().starts_with("Damaged directory: only the first 1 file are listed."))
                 << r.LastStatus();
             r.Rig.Log->Got.clear();
             r.ExtractAll();
             // What was listed is still extracted, and the damage is reported again at the end, so
             // that one written file is not taken for the whole archive.
             EXPECT_EQ(r.Written(), std::set<std::string>{"one"});
             ASSERT_EQ(r.Rig.Log->On(PointError).size(), 1u);
             EXPECT_TRUE(r.Rig.Log->On(PointError)[0].starts_with("Error in zip format: the archive's central "
                                                                  "directory is damaged"));
         }},
        {"a viewer keeps the previous entry's text after an entry fails",
         [](TElementRun& r) {
             r.Load(r.Write("a.zip",
                            TZipBuilder().Stored("good.txt", "good").Add(ziptest::DamagedEntry("bad.txt")).Build()));
             // Gives the viewer some text first; the log is then cleared so that only the events
             // of the failing entry remain.
             r.Rig.UnZipFile("good.txt");
             r.Rig.Log->Got.clear();
             r.Rig.UnZipFile("bad.txt");
             // The recorder writes the content followed by " @end", so this line means a stream of
             // no bytes.
             EXPECT_EQ(r.Rig.Log->On(PointStream), Lines{" @end"}) << "an empty stream clears the viewer";
             EXPECT_EQ(r.Rig.Log->On(PointError).size(), 1u);
         }},
        {"a caret doubled only before an escape, a code page 437 name decoded",
         [](TElementRun& r) {
             // The byte FF can never occur in UTF-8, so the second name is read as code page 437:
             // C2 is ┬, 80 is Ç and FF is a no-break space. The caret in the first name is listed
             // once, as it stands.
             r.Load(r.Write("a.zip", TZipBuilder().Stored("a^b.txt", "x").Stored("\xc2\x80\xff.txt", "y").Build()));
             EXPECT_EQ(r.Rig.Log->On(PointLoadZIP).back(), "a^b.txt\r\n┬Ç\u00a0.txt\r\n");
             r.Rig.Log->Got.clear();
             // The name as listed must find its entry again.
             r.Rig.UnZipFile("a^b.txt");
             EXPECT_EQ(r.Rig.Log->On(PointStream), Lines{"x @end"});
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        // Each row gets a new element and recorders, so no events carry over from the row before.
        TElementRun run;
        row.check(run);
        // These calls take no object: the delivery state is shared by the rows and has to be reset
        // and opened again before the next one starts a worker.
        core::ResetDelivery();
        core::OpenDelivery();
    }
}

// One big entry: the bar follows its bytes, not the count of entries. Without an
// application object every value is sent from the worker, none merged on the way.
TEST_F(NothingLost, ProgressFollowsTheBytes)
{
    const fs::path dir = ThisTestDir();
    WriteFile(dir / "big.zip", TZipBuilder().Stored("big.bin", std::string(8 << 20, 'b')).Stored("small", "s").Build());
    // The bare rig is used instead of TElementRun because that one holds an application object,
    // through which values could be merged and the count of steps below would mean nothing.
    TUnZipRig rig;
    TMoreRecorder more;
    core::Link(rig.UnZip->onByteProgresMax, &more, &TMoreRecorder::doRecord, PointByteMax);
    core::Link(rig.UnZip->onByteProgress, &more, &TMoreRecorder::doRecord, PointBytes);
    core::Link(rig.UnZip->onExtracting, &more, &TMoreRecorder::doRecord, PointExtracting);
    rig.LoadZip((dir / "big.zip").string());
    rig.UnZipAll((dir / "out").string());
    // Plain sleeping is enough here: no values wait for this thread to pump them. The recorders
    // are read only once the worker has ended.
    while (rig.UnZip->IsWorkerRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(more.Values("onByteProgresMax"), std::vector<int>{ByteProgressScale});
    const std::vector<int> bytes = more.Values("onByteProgress");
    // Guards the checks below, which look at the last two values and at the range before the last.
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end() - 1)) << "never back, until the final 0";
    // Two entries alone could give only a few steps, so more than 100 values must come from within
    // big.bin.
    EXPECT_GT(bytes.size(), 100u) << "inside the one big entry too";
    // The bar has to reach its full scale before the closing 0 clears it.
    EXPECT_EQ(bytes[bytes.size() - 2], ByteProgressScale);
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_EQ(more.Values("onExtracting"), (std::vector<int>{1, 0}));
    // The older progress still counts entries: 1 and 2 as each is done, then 0 at the end.
    EXPECT_EQ(rig.Log->On(PointProgress), (Lines{"1", "2", "0"}));
}

// Cancel stops inside an entry: what was done stays, the entry cut short leaves no
// file, and the end says it was cancelled.
TEST_F(NothingLost, CancelStopsAtTheNextBufferAndLeavesNoPartialFile)
{
    TElementRun r;
    TZipBuilder builder;
    builder.Stored("first.txt", "first");
    // Large enough that the cancel, sent when first.txt is done, arrives while this entry is still
    // being written.
    builder.Stored("big.bin", std::string(64 << 20, 'b'));
    builder.Stored("last.txt", "last");
    r.Load(r.Write("big.zip", builder.Build()));
    bool cancelled = false;
    r.More.Got.reserve(2000);
    core::TData none;
    // Runs for the values that the rig's log records. The flag lets only the first progress value
    // cancel, as the closing 0 comes through the same point.
    r.Rig.Log->OnRecord = [&](uint16_t point, const core::TData&) {
        if (point == PointProgress && !cancelled) { // first.txt is written: cancel during big.bin
            cancelled = true;
            r.Rig.UnZip->doCancel(none, 0);
        }
    };
    r.ExtractAll();
    EXPECT_TRUE(cancelled);
    // big.bin was begun and leaves nothing under any name, and last.txt was never reached.
    EXPECT_EQ(r.Written(), std::set<std::string>{"first.txt"});
    EXPECT_TRUE(r.LastStatus().starts_with("UnZipAll cancelled: 1 file written to ")) << r.LastStatus();
    EXPECT_TRUE(r.Rig.Log->On(PointError).empty()) << "a cancel is no failure";
    // A cancelled run must send the closing 0 too, or a window would go on showing an extraction.
    EXPECT_EQ(r.More.Values("onExtracting"), (std::vector<int>{1, 0}));
}

// An archive picked during an extraction opens when it ends; until then the one
// being extracted stays whole.
TEST_F(NothingLost, AnArchivePickedDuringAnExtractionOpensWhenItEnds)
{
    TElementRun r;
    // 32 MiB keeps the worker busy long enough for the second archive to be picked during the run.
    r.Load(r.Write("first.zip", TZipBuilder().Stored("big.bin", std::string(32 << 20, 'b')).Build()));
    const fs::path second = r.Write("second.zip", TZipBuilder().Stored("other.txt", "o").Build());
    bool picked = false;
    r.Rig.Log->OnRecord = nullptr;
    r.More.Got.clear();
    r.Rig.UnZipAll((r.Dir / "out").string());
    // If the extraction were already over, LoadZip would open the second archive at once and the
    // checks below would test nothing.
    ASSERT_TRUE(r.Rig.UnZip->IsExtracting());
    r.Rig.LoadZip(second.string());
    picked = true;
    // LoadZip has returned, but the element must still name the archive it is extracting; the
    // status line tells the user that the other one waits.
    EXPECT_EQ(r.Rig.UnZip->ZipName, (r.Dir / "first.zip").string()) << "not yet";
    EXPECT_TRUE(r.LastStatus().starts_with("An extraction is running: " + second.string() + " opens when it ends."));
    ASSERT_TRUE(PumpUntil(r.App, [&] { return !r.Rig.UnZip->IsWorkerRunning(); }));
    EXPECT_TRUE(picked);
    EXPECT_EQ(r.Written(), std::set<std::string>{"big.bin"}) << "the first archive, whole";
    // By the time the worker counts as ended, the waiting archive has been opened without another
    // call, and its listing is the last one sent.
    EXPECT_EQ(r.Rig.UnZip->ZipName, second.string());
    EXPECT_EQ(r.Rig.Log->On(PointLoadZIP).back(), "other.txt\r\n");
}
