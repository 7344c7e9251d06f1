// The extractor on its own, on one thread: going on past a failing entry or
// stopping there, what happens to something already at an entry's path, what
// each restore option leaves when switched off, a stop requested before the run,
// and the bytes it reports.
#include "Extractor.h"
#include "ExtractRig.h"
#include "FileRig.h"

#include <sys/stat.h>

#include <ctime>

using namespace rig;

namespace {

using TTree = std::map<std::string, TPathState>;

// What OnEntry was told about one entry, in a word.
std::string Said(const TEntryOutcome& o)
{
    switch (o.Failure) {
    case TExtractFailure::None:
        break;
    case TExtractFailure::Data:
        return o.Code == ZipErrCrc ? "crc" : "data " + std::to_string(o.Code);
    case TExtractFailure::Kept:
        return "kept";
    default:
        return "failed " + std::to_string(static_cast<int>(o.Failure)) + " " + o.Reason;
    }
    if (o.Skipped)
        return "skipped";
    return o.Link == TLinkFallback::None ? "ok" : "link as file";
}

struct TRunResult {
    TExtractSummary Summary;
    std::vector<std::string> Outcomes; // "name: what", in the order OnEntry was called
    int64_t Bytes = 0;                 // the sum of what OnBytes was given
};

class Extractor : public ::testing::Test {
protected:
    fs::path Dir = ThisTestDir("extract");
    int64_t Started = std::time(nullptr) - 1;

    // Extracts all of `archive` below `dest` (made when missing) with `options`,
    // recording what OnEntry and OnBytes are told.
    TRunResult Run(const std::vector<uint8_t>& archive, const fs::path& dest, TExtractOptions options)
    {
        keel::TMemoryStream in(archive);
        Entries = xrig::Walk(in).Entries;
        fs::create_directories(dest);
        TRunResult result;
        options.OnEntry = [&](const TZipEntry& e, const TEntryOutcome& o) {
            result.Outcomes.push_back(e.Name + ": " + Said(o));
        };
        options.OnBytes = [&](int64_t bytes) { result.Bytes += bytes; };
        result.Summary = ExtractEntries(in, xrig::Pointers(Entries), dest.string(), keel::TPathForm::Native, options);
        return result;
    }

    // The entry's time as the archive gives it.
    int64_t TimeOf(const std::string& name) const
    {
        for (const TZipEntry& e : Entries)
            if (e.Name == name)
                return ZipEntryModTime(e);
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }

    // The tree below `dest`, with the times of this run (no time restored) as 0.
    TTree Tree(const fs::path& dest) const
    {
        TTree tree = TreeState(dest);
        for (auto& [path, state] : tree)
            if (state.ModTime >= Started)
                state.ModTime = 0;
        return tree;
    }

    std::vector<TZipEntry> Entries; // of the last run
};

// The modes a file and a folder get when no mode is restored.
unsigned DefaultMode(bool folder)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return (folder ? 0777 : 0666) & ~mask;
}

} // namespace

// The third of four entries has a wrong CRC: going on writes the fourth, stopping
// does not, and either way the folder made before it gets its mode and time.
TEST_F(Extractor, KeepGoingDecidesWhetherEntriesAfterAFailureAreWritten)
{
    const std::vector<uint8_t> archive = ziptest::TZipBuilder()
                                             .Add(xrig::UnixEntry("d/", "", 040700, xrig::Noon + 1 * xrig::Minute))
                                             .Add(xrig::UnixEntry("d/one.txt", "one", 0100640))
                                             .Add(xrig::DamagedEntry("bad.txt"))
                                             .Add(xrig::UnixEntry("three.txt", "three", 0100604))
                                             .Build();
    const struct {
        bool KeepGoing;
        std::vector<std::string> Outcomes;
        bool Stopped;
        std::vector<std::string> Paths; // of the tree below
    } cases[] = {
        {true, {"d/: ok", "d/one.txt: ok", "bad.txt: crc", "three.txt: ok"}, false, {"d/", "d/one.txt", "three.txt"}},
        {false, {"d/: ok", "d/one.txt: ok", "bad.txt: crc"}, true, {"d/", "d/one.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.KeepGoing ? "going on" : "stopping");
        const fs::path dest = Dir / (c.KeepGoing ? "on" : "stop");
        TExtractOptions options;
        options.KeepGoing = c.KeepGoing;
        const TRunResult r = Run(archive, dest, options);
        EXPECT_EQ(r.Outcomes, c.Outcomes);
        EXPECT_EQ(r.Summary.Failures, 1);
        EXPECT_EQ(r.Summary.Stopped, c.Stopped);
        const TTree all = {
            {"d/", {'d', "", 0700, TimeOf("d/")}},
            {"d/one.txt", {'f', "one", 0640, TimeOf("d/one.txt")}},
            {"three.txt", {'f', "three", 0604, TimeOf("three.txt")}},
        };
        TTree expected;
        for (const std::string& path : c.Paths)
            expected[path] = all.at(path);
        EXPECT_EQ(Tree(dest), expected);
    }
}

// a.txt and a link b.txt to a file outside are at two of the three paths: each
// mode keeps or replaces both, asking only where something is, and a replaced
// link is replaced, never followed.
TEST_F(Extractor, OverwriteModesKeepOrReplaceWhatIsThere)
{
    const std::vector<uint8_t> archive =
        ziptest::TZipBuilder().Stored("a.txt", "new a").Stored("b.txt", "new b").Stored("c.txt", "new c").Build();
    const std::map<std::string, std::string> replaced = {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}};
    const std::map<std::string, std::string> kept = {
        {"a.txt", "old a"}, {"b.txt", "-> ../outside.txt"}, {"c.txt", "new c"}};
    const std::vector<std::string> ok = {"a.txt: ok", "b.txt: ok", "c.txt: ok"};
    const std::vector<std::string> skipped = {"a.txt: skipped", "b.txt: skipped", "c.txt: ok"};
    const struct {
        const char* Label;
        TOverwrite Mode;
        TAnswer Answer; // with TOverwrite::Ask
        std::vector<std::string> Asked;
        std::vector<std::string> Outcomes;
        int Failures;
        const std::map<std::string, std::string>& Tree;
    } cases[] = {
        {"replace", TOverwrite::Replace, TAnswer::No, {}, ok, 0, replaced},
        {"skip", TOverwrite::Skip, TAnswer::Yes, {}, skipped, 0, kept},
        {"keep", TOverwrite::Keep, TAnswer::Yes, {}, {"a.txt: kept", "b.txt: kept", "c.txt: ok"}, 2, kept},
        {"ask, yes", TOverwrite::Ask, TAnswer::Yes, {"a.txt", "b.txt"}, ok, 0, replaced},
        {"ask, no", TOverwrite::Ask, TAnswer::No, {"a.txt", "b.txt"}, skipped, 0, kept},
        {"ask, all", TOverwrite::Ask, TAnswer::All, {"a.txt"}, ok, 0, replaced},
        {"ask, none", TOverwrite::Ask, TAnswer::None, {"a.txt"}, skipped, 0, kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        const fs::path base = Dir / c.Label;
        WriteFile(base / "outside.txt", "outside");
        WriteFile(base / "dest" / "a.txt", "old a");
        fs::create_symlink("../outside.txt", base / "dest" / "b.txt");
        std::vector<std::string> asked;
        TExtractOptions options;
        options.Overwrite = c.Mode;
        options.Ask = [&](const TZipEntry& e) {
            asked.push_back(e.Name);
            return c.Answer;
        };
        const TRunResult r = Run(archive, base / "dest", options);
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(r.Outcomes, c.Outcomes);
        EXPECT_EQ(r.Summary.Failures, c.Failures);
        EXPECT_EQ(TreeContents(base / "dest"), c.Tree);
        EXPECT_EQ(ReadFile(base / "outside.txt"), "outside");
    }
}

// Each restore option switched off on its own: what it restores takes the
// system's defaults (the time of the run, the default modes, a file for a link,
// no empty folder), and nothing else changes.
TEST_F(Extractor, EachRestoreOptionOffLeavesWhatItRestores)
{
    const std::vector<uint8_t> archive =
        ziptest::TZipBuilder()
            .Add(xrig::UnixEntry("f/", "", 040700, xrig::Noon + 1 * xrig::Minute))
            .Add(xrig::UnixEntry("f/x.sh", "#!/bin/sh\n", 0100755, xrig::Noon + 2 * xrig::Minute))
            .Add(xrig::UnixEntry("ln", "f/x.sh", 0120777, xrig::Noon + 3 * xrig::Minute))
            .Add(xrig::UnixEntry("empty/", "", 040750, xrig::Noon + 4 * xrig::Minute))
            .Build();
    std::map<std::string, int64_t> t; // the entries' times
    keel::TMemoryStream in(archive);
    for (const TZipEntry& e : xrig::Walk(in).Entries)
        t[e.Name] = ZipEntryModTime(e);
    const unsigned file = DefaultMode(false);
    const unsigned folder = DefaultMode(true);
    const TPathState script{'f', "#!/bin/sh\n", 0755, t["f/x.sh"]};
    const TPathState link{'l', "f/x.sh", 0777, t["ln"]};
    const struct {
        const char* Label;
        bool TExtractOptions::*Option; // switched off; null: all on
        TTree Tree;                    // times of the run as 0
    } cases[] = {
        {"all on",
         nullptr,
         {{"f/", {'d', "", 0700, t["f/"]}},
          {"f/x.sh", script},
          {"ln", link},
          {"empty/", {'d', "", 0750, t["empty/"]}}}},
        {"times",
         &TExtractOptions::RestoreTimes,
         {{"f/", {'d', "", 0700, 0}},
          {"f/x.sh", {'f', "#!/bin/sh\n", 0755, 0}},
          {"ln", {'l', "f/x.sh", 0777, 0}},
          {"empty/", {'d', "", 0750, 0}}}},
        {"modes",
         &TExtractOptions::RestoreModes,
         {{"f/", {'d', "", folder, t["f/"]}},
          {"f/x.sh", {'f', "#!/bin/sh\n", file, t["f/x.sh"]}},
          {"ln", link},
          {"empty/", {'d', "", folder, t["empty/"]}}}},
        {"links",
         &TExtractOptions::RestoreLinks,
         {{"f/", {'d', "", 0700, t["f/"]}},
          {"f/x.sh", script},
          {"ln", {'f', "f/x.sh", file, t["ln"]}},
          {"empty/", {'d', "", 0750, t["empty/"]}}}},
        {"folders", &TExtractOptions::MakeFolders, {{"f/", {'d', "", folder, 0}}, {"f/x.sh", script}, {"ln", link}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        TExtractOptions options;
        if (c.Option != nullptr)
            options.*c.Option = false;
        const TRunResult r = Run(archive, Dir / c.Label, options);
        EXPECT_EQ(r.Summary.Failures, 0) << ::testing::PrintToString(r.Outcomes);
        EXPECT_EQ(Tree(Dir / c.Label), c.Tree);
    }
}

// A stop requested before the run: nothing written, nothing reported.
TEST_F(Extractor, StopBeforeTheRunWritesNothing)
{
    keel::TStopFlag stop;
    stop.Request();
    TExtractOptions options;
    options.Stop = &stop;
    const TRunResult r = Run(ziptest::Bytes(ReadFile(fs::path(QUILLON_TEST_DATA) / "example.zip")), Dir / "d", options);
    EXPECT_TRUE(r.Summary.Stopped);
    EXPECT_EQ(r.Summary.Failures, 0);
    EXPECT_TRUE(r.Outcomes.empty());
    EXPECT_EQ(r.Bytes, 0);
    EXPECT_TRUE(FolderNames(Dir / "d").empty());
}

// OnBytes is given every byte written to a file, deflated entries and a link
// that leaves the folder (written as a file) included.
TEST_F(Extractor, BytesReportedAddUpToTheFiles)
{
    const TRunResult r = Run(ziptest::Bytes(ReadFile(fs::path(QUILLON_TEST_DATA) / "example.zip")), Dir / "d", {});
    int64_t total = 0;
    for (const TZipEntry& e : Entries)
        total += e.IsFolder() ? 0 : e.Size;
    EXPECT_EQ(r.Summary.Failures, 0);
    EXPECT_EQ(r.Bytes, total);
    EXPECT_EQ(total, 59 + 2591 + 21);

    const std::vector<uint8_t> link = ziptest::TZipBuilder()
                                          .Add(xrig::UnixEntry("up", "../../x", 0120777))
                                          .Add(xrig::UnixEntry("in", "up", 0120777))
                                          .Stored("f", "12345")
                                          .Build();
    const TRunResult l = Run(link, Dir / "l", {});
    EXPECT_EQ(l.Outcomes, (std::vector<std::string>{"up: link as file", "in: ok", "f: ok"}));
    EXPECT_EQ(l.Bytes, 7 + 5);
}
