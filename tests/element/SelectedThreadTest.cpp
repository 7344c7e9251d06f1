// doUnZipSelected and the question before replacing: the picked entries (a picked
// folder with everything below it) written as doUnZipAll writes them, names that
// match nothing reported, Cancel, hostile names, and each answer to onAsk.
#include "ElementRig.h"
#include "HostileArchives.h"

#include <deque>
#include <map>
#include <optional>
#include <set>

using namespace rig;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// Plays the "replace?" dialog: records each question and answers with the next
// text of its script, or not at all when the script holds none.
class TAsker : public core::TElement {
public:
    TWVUnZip* UnZip = nullptr;
    std::deque<std::optional<std::string>> Script;
    Lines Questions;
    std::thread::id Thread;

    void doAsk(core::TData& value, uint16_t)
    {
        Questions.push_back(value.ToText());
        Thread = std::this_thread::get_id();
        std::optional<std::string> answer;
        if (!Script.empty()) {
            answer = Script.front();
            Script.pop_front();
        }
        if (answer)
            Request(*UnZip, &TWVUnZip::doAnswer, *answer);
    }
};

struct TPickRun {
    keel::TApplication App;
    TUnZipRig Rig;
    fs::path Dir = ThisTestDir();
    fs::path Out = Dir / "out";

    void Load(const std::vector<uint8_t>& bytes)
    {
        WriteFile(Dir / "a.zip", bytes);
        Rig.LoadZip((Dir / "a.zip").string());
        Rig.UnZip->OutDIR = Out.string();
        Rig.Log->Got.clear();
    }
    void Run(void (TWVUnZip::*method)(core::TData&, uint16_t), std::string_view names = {})
    {
        Request(*Rig.UnZip, method, names);
        ASSERT_TRUE(PumpUntil(App, [&] { return !Rig.UnZip->IsWorkerRunning(); })) << "the worker did not end";
    }
    std::string LastStatus() const
    {
        const Lines status = Rig.Log->On(PointStatusInfo);
        return status.empty() ? std::string() : status.back();
    }
};

std::vector<uint8_t> TreeArchive()
{
    return TZipBuilder()
        .Stored("top.txt", "top")
        .Stored("docs/", "")
        .Stored("docs/a.txt", "a")
        .Stored("docs/sub/b.txt", "b")
        .Stored("docs/empty/", "")
        .Stored("docsmore/c.txt", "c")
        .Stored("other/d.txt", "d")
        .Build();
}

} // namespace

using Selected = TElementTest;

TEST_F(Selected, WritesThePickedEntriesAndFoldersAndNothingElse)
{
    const struct {
        const char* what;
        const char* names;
        std::map<std::string, std::string> tree; // the destination afterwards
        int picked;                              // onProgresMax
        const char* notFound;                    // the names reported missing, "" for none
    } cases[] = {
        {"one file, as listed with '\\'", "docs\\a.txt", {{"docs/", ""}, {"docs/a.txt", "a"}}, 1, ""},
        {"a folder: its folder entries too, not a folder whose name begins the same",
         "docs\\\r\n",
         {{"docs/", ""}, {"docs/a.txt", "a"}, {"docs/sub/", ""}, {"docs/sub/b.txt", "b"}, {"docs/empty/", ""}},
         2,
         ""},
        {"files and a folder, LF and CR LF mixed, '/' as well",
         "top.txt\r\nother/\n\ndocsmore/c.txt",
         {{"top.txt", "top"}, {"other/", ""}, {"other/d.txt", "d"}, {"docsmore/", ""}, {"docsmore/c.txt", "c"}},
         3,
         ""},
        {"a name that is not there is reported, the others written",
         "top.txt\nnope.txt\ndocs\\sub\\b.txt",
         {{"top.txt", "top"}, {"docs/", ""}, {"docs/sub/", ""}, {"docs/sub/b.txt", "b"}},
         2,
         "nope.txt"},
        {"a file's name with a separator added picks nothing", "top.txt\\", {}, 0, "top.txt\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPickRun run;
        run.Load(TreeArchive());
        run.Run(&TWVUnZip::doUnZipSelected, c.names);
        EXPECT_EQ(TreeContents(run.Out), c.tree);
        Lines expected = {"onProgresMax: " + std::to_string(c.picked)};
        for (int i = 1; i <= c.picked; ++i)
            expected.push_back("onProgress: " + std::to_string(i));
        std::string note = "Extract: " + std::to_string(c.picked) + (c.picked == 1 ? " file" : " files") +
                           " written to " + run.Out.string();
        if (*c.notFound != '\0') {
            expected.push_back(std::string("onError: Not extracted, no entry of the archive has this name: ") +
                               c.notFound + ". List the archive again to see its entries.");
            note += std::string(", 1 not in the archive (") + c.notFound + ")";
        }
        expected.push_back("onStatusInfo: " + note + ".   " + run.Rig.UnZip->StatusText);
        expected.push_back("onProgress: 0");
        EXPECT_EQ(run.Rig.Log->Got, expected);
    }
}

TEST_F(Selected, RefusesWithoutNamesOrFolder)
{
    TPickRun run;
    run.Load(TreeArchive());
    run.Run(&TWVUnZip::doUnZipSelected, "\r\n");
    run.Rig.UnZip->OutDIR = "";
    run.Run(&TWVUnZip::doUnZipSelected, "top.txt"); // the value is no folder
    EXPECT_EQ(run.Rig.Log->Got,
              (Lines{"onError: Nothing extracted: no entry was picked. Pick the files or folders to extract first.",
                     "onError: Not directory exists: no folder was given"}));
    EXPECT_FALSE(fs::exists(run.Out));
}

// A cancel inside a picked entry leaves no part of it and says so.
TEST_F(Selected, CancelLeavesNoPartialFile)
{
    TPickRun run;
    run.Load(TZipBuilder()
                 .Stored("first.txt", "first")
                 .Stored("big.bin", std::string(64 << 20, 'b'))
                 .Stored("x", "x")
                 .Build());
    core::TData none;
    run.Rig.Log->OnRecord = [&](uint16_t point, const core::TData& value) {
        if (point == PointProgress && value.ToText() == "1")
            run.Rig.UnZip->doCancel(none, 0);
    };
    run.Run(&TWVUnZip::doUnZipSelected, "first.txt\nbig.bin");
    EXPECT_EQ(FolderNames(run.Out), Lines{"first.txt"}) << "no temporary file either";
    EXPECT_TRUE(run.LastStatus().starts_with("Extract cancelled: 1 file written to ")) << run.LastStatus();
    EXPECT_TRUE(run.Rig.Log->On(PointError).empty()) << "a cancel is no failure";
}

// Picked names go through the name policy of doUnZipAll: a name with ".." or a
// NUL byte (escaped as the listing shows it) is refused and nothing lands outside.
TEST_F(Selected, HostileNamesStayInside)
{
    TPickRun run;
    const fs::path dest = run.Dir / "one" / "two" / "D";
    fs::create_directories(dest);
    run.Load(TZipBuilder()
                 .Stored("../../evil.txt", "evil")
                 .Stored(std::string("a\0b.txt", 7), "nul")
                 .Stored("ok.txt", "ok")
                 .Build());
    run.Rig.UnZip->OutDIR = dest.string();
    const auto before = StateOutside(run.Dir, dest);
    run.Run(&TWVUnZip::doUnZipSelected, "..\\..\\evil.txt\na^@b.txt\nok.txt");
    EXPECT_EQ(TreeContents(dest), (std::map<std::string, std::string>{{"ok.txt", "ok"}}));
    EXPECT_EQ(StateOutside(run.Dir, dest), before);
    const Lines errors = run.Rig.Log->On(PointError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Extraction stopped, this entry would land outside the folder: ")) << errors[0];
    EXPECT_NE(errors[0].find("(and 1 more)"), std::string::npos) << errors[0];
    EXPECT_TRUE(run.LastStatus().starts_with("Extract: 1 file written to " + dest.string() + ", 2 failed."))
        << run.LastStatus();
}

using AskReplace = TElementTest;

// Each answer to "replace?", and no answer at all, for doUnZipAll and doUnZipSelected.
TEST_F(AskReplace, EachAnswerReplacesOrKeeps)
{
    const struct {
        const char* what;
        bool linked;
        std::deque<std::optional<std::string>> script;
        size_t questions;
        std::map<std::string, std::string> tree;
        const char* counts; // of the status note, after the folder
    } cases[] = {
        {"Replace, then Keep",
         true,
         {"Replace", "Keep"},
         3,
         {{"1.txt", "new 1"}, {"2.txt", "old 2"}, {"3.txt", "old 3"}},
         ", 2 kept (a file of that name was there)."},
        {"Replace all: asked once",
         true,
         {"Replace all"},
         1,
         {{"1.txt", "new 1"}, {"2.txt", "new 2"}, {"3.txt", "new 3"}},
         "."},
        {"Keep all: asked once",
         true,
         {"Keep all"},
         1,
         {{"1.txt", "old 1"}, {"2.txt", "old 2"}, {"3.txt", "old 3"}},
         ", 3 kept (a file of that name was there)."},
        {"Keep, then Replace all",
         true,
         {"Keep", "Replace all"},
         2,
         {{"1.txt", "old 1"}, {"2.txt", "new 2"}, {"3.txt", "new 3"}},
         ", 1 kept (a file of that name was there)."},
        {"the receiver does not answer: kept",
         true,
         {std::nullopt, "nonsense", std::nullopt},
         3,
         {{"1.txt", "old 1"}, {"2.txt", "old 2"}, {"3.txt", "old 3"}},
         ", 3 kept (a file of that name was there)."},
        {"nothing linked: kept unasked",
         false,
         {},
         0,
         {{"1.txt", "old 1"}, {"2.txt", "old 2"}, {"3.txt", "old 3"}},
         ", 3 kept (a file of that name was there)."},
    };
    for (const bool selected : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (selected ? " (selected)" : " (all)"));
            TPickRun run;
            TAsker asker;
            asker.UnZip = run.Rig.UnZip;
            asker.Script = c.script;
            if (c.linked)
                core::Link(run.Rig.UnZip->onAsk, &asker, &TAsker::doAsk, 0);
            run.Load(TZipBuilder()
                         .Stored("1.txt", "new 1")
                         .Stored("2.txt", "new 2")
                         .Stored("3.txt", "new 3")
                         .Stored("4.txt", "new 4")
                         .Build());
            for (const char* n : {"1", "2", "3"})
                WriteFile(run.Out / (std::string(n) + ".txt"), std::string("old ") + n);
            if (selected)
                run.Run(&TWVUnZip::doUnZipSelected, "1.txt\n2.txt\n3.txt\n4.txt");
            else
                run.Run(&TWVUnZip::doUnZipAll);
            std::map<std::string, std::string> tree = c.tree;
            tree["4.txt"] = "new 4"; // not there before: never asked about
            EXPECT_EQ(TreeContents(run.Out), tree);
            ASSERT_EQ(asker.Questions.size(), c.questions);
            if (c.questions > 0) {
                EXPECT_EQ(asker.Questions[0], "\"1.txt\" already exists in " + run.Out.string() + ". Replace it?");
                EXPECT_EQ(asker.Thread, std::this_thread::get_id()) << "asked on the window thread";
            }
            const int written = 4 - static_cast<int>(std::count_if(tree.begin(), tree.end(),
                                                                   [](const auto& f) { return f.second[0] == 'o'; }));
            const std::string note = std::string(selected ? "Extract: " : "UnZipAll: ") + std::to_string(written) +
                                     (written == 1 ? " file" : " files") + " written to " + run.Out.string() + c.counts;
            EXPECT_TRUE(run.LastStatus().starts_with(note)) << run.LastStatus() << "\nnot\n" << note;
            EXPECT_TRUE(run.Rig.Log->On(PointError).empty());
        }
}
