// doTest: every entry decoded and checked on the worker, nothing written, progress
// and Cancel as in an extraction, and the text of onTestResult for a good archive,
// a damaged one and encrypted entries.
#include "ElementRig.h"
#include "EncryptedEntries.h"

#include <deque>
#include <optional>

using namespace rig;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// Answers each password question with the next of its script, or not at all.
class TPasswords : public core::TElement {
public:
    TWVUnZip* UnZip = nullptr;
    std::deque<std::string> Script;
    int Asked = 0;
    void doAsk(core::TData&, uint16_t)
    {
        ++Asked;
        if (!Script.empty()) {
            Request(*UnZip, &TWVUnZip::doPassword, Script.front());
            Script.pop_front();
        }
    }
};

struct TTestRun {
    keel::TApplication App;
    TUnZipRig Rig;
    fs::path Dir = ThisTestDir();
    TPasswords Passwords;

    TTestRun()
    {
        core::Link(Rig.UnZip->onTestResult, Rig.Log, &TRecorder::doRecord, PointAllInfo);
        Passwords.UnZip = Rig.UnZip;
    }
    void Load(const std::vector<uint8_t>& bytes)
    {
        WriteFile(Dir / "a.zip", bytes);
        Rig.LoadZip((Dir / "a.zip").string());
        Rig.Log->Got.clear();
    }
    // The events of the test, the result last.
    Lines Test()
    {
        Request(*Rig.UnZip, &TWVUnZip::doTest);
        EXPECT_TRUE(PumpUntil(App, [&] { return !Rig.UnZip->IsWorkerRunning(); })) << "the worker did not end";
        return Rig.Log->Got;
    }
};

// Entries a.txt, b.txt (its data altered after the CRC was taken), sub/ and sub/c.txt.
std::vector<uint8_t> Archive(bool damaged)
{
    std::vector<uint8_t> bytes = TZipBuilder()
                                     .Stored("a.txt", "alpha")
                                     .Stored("b.txt", "bravo")
                                     .Stored("sub/", "")
                                     .Stored("sub/c.txt", "c")
                                     .Build();
    if (damaged) {
        const auto at = std::search(bytes.begin(), bytes.end(), std::begin("bravo"), std::end("bravo") - 1);
        *at ^= 0x20;
    }
    return bytes;
}

} // namespace

using TestArchive = TElementTest;

TEST_F(TestArchive, SaysWhatIsWrongWithWhichEntry)
{
    {
        TTestRun run;
        run.Load(Archive(false));
        EXPECT_EQ(run.Test(), (Lines{"onProgresMax: 3", "onProgress: 1", "onProgress: 2", "onProgress: 3",
                                     "onAllInfo: No errors: 3 entries of a.zip tested.", "onProgress: 0"}));
        EXPECT_EQ(FolderNames(run.Dir), Lines{"a.zip"}) << "nothing written";
    }
    {
        TTestRun run;
        run.Load(Archive(true));
        const Lines got = run.Test();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[got.size() - 2], "onAllInfo: 1 of 3 entries of a.zip failed:\r\n"
                                       "b.txt: its data do not match their checksum (CRC): the archive is damaged");
    }
}

TEST_F(TestArchive, EncryptedEntriesAskForThePassword)
{
    const struct {
        const char* what;
        bool linked;
        std::deque<std::string> script;
        int asked;
        const char* result;
    } cases[] = {
        {"the right password: asked once for both", true, {"right"}, 1, "No errors: 3 entries of a.zip tested."},
        {"nobody to ask",
         false,
         {},
         0,
         "2 of 3 entries of a.zip failed:\r\nsecret.txt: the entry is encrypted: a password is needed\r\n"
         "notes.txt: the entry is encrypted: a password is needed"},
        {"wrong ones: three times for the first entry, once more for the next, unanswered",
         true,
         {"a", "b", "c"},
         4,
         "2 of 3 entries of a.zip failed:\r\nsecret.txt: the password is wrong\r\nnotes.txt: the password is wrong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestRun run;
        if (c.linked)
            core::Link(run.Rig.UnZip->onPassword, &run.Passwords, &TPasswords::doAsk);
        run.Passwords.Script = c.script;
        run.Load(TZipBuilder()
                     .Add(ziptest::TraditionalEntry("secret.txt", "the secret", "right"))
                     .Add(ziptest::AesEntry("notes.txt", "more notes", "right", 3))
                     .Stored("plain.txt", "open")
                     .Build());
        const Lines got = run.Test();
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[got.size() - 2], std::string("onAllInfo: ") + c.result);
        EXPECT_EQ(run.Passwords.Asked, c.asked);
    }
}

TEST_F(TestArchive, CancelSaysHowFarItGot)
{
    TTestRun run;
    run.Load(TZipBuilder().Stored("a.txt", "a").Stored("big.bin", std::string(64 << 20, 'b')).Stored("z", "z").Build());
    core::TData none;
    run.Rig.Log->OnRecord = [&](uint16_t point, const core::TData& value) {
        if (point == PointProgress && value.ToText() == "1")
            run.Rig.UnZip->doCancel(none, 0);
    };
    const Lines got = run.Test();
    EXPECT_EQ(got, (Lines{"onProgresMax: 3", "onProgress: 1", "onAllInfo: Test cancelled after 1 of 3 entries.",
                          "onProgress: 0"}));
}
