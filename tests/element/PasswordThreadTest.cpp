// Encrypted entries in the element: it asks its window for the password through
// onPassword, takes the answer through doPassword, keeps it for the archive held
// and asks again after a wrong one, when showing an entry and when extracting all.
#include "ElementRig.h"
#include "EncryptedEntries.h"

#include <deque>
#include <optional>
#include <set>

using namespace rig;
using ziptest::TZipBuilder;
using Lines = std::vector<std::string>;

namespace {

// Plays the password dialog: records each question and answers with the next
// password of its script, or not at all (Cancel) when the script holds none.
class TAnswerer : public core::TElement {
public:
    TWVUnZip* UnZip = nullptr;
    // An empty optional stands for Cancel, while an optional holding "" is an answer with an empty
    // password.
    std::deque<std::optional<std::string>> Script;
    Lines Questions;
    // Where the last question arrived. Until one does, this is the default id, which equals no
    // running thread's, so a test comparing it fails if nothing was asked.
    std::thread::id Thread;

    // The answer is sent from inside the question's own handler, so doPassword is called before
    // doAsk returns. Returning without that call is how Cancel is played.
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
            Request(*UnZip, &TWVUnZip::doPassword, *answer);
    }
};

struct TPasswordRun {
    keel::TApplication App;
    TUnZipRig Rig;
    TAnswerer Answerer;
    fs::path Dir = ThisTestDir();

    TPasswordRun()
    {
        Answerer.UnZip = Rig.UnZip;
        core::Link(Rig.UnZip->onPassword, &Answerer, &TAnswerer::doAsk, 0);
    }
    // The file name matters: the question quotes it, as in "Password for secret.txt in a.zip:".
    void Load(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteFile(Dir / name, bytes);
        Rig.LoadZip((Dir / name).string());
    }
    // What onStream carried last ("text @end").
    std::string Shown() const
    {
        // An empty string means no stream was sent at all; an entry that failed still sends "
        // @end", so the two can be told apart.
        const Lines streams = Rig.Log->On(PointStream);
        return streams.empty() ? std::string() : streams.back();
    }
    std::string LastError() const
    {
        const Lines errors = Rig.Log->On(PointError);
        return errors.empty() ? std::string() : errors.back();
    }
};

// secret.txt and notes.txt under "right" (the traditional cipher and AES-256), plain.txt open.
std::vector<uint8_t> SecretArchive()
{
    return TZipBuilder()
        .Add(ziptest::TraditionalEntry("secret.txt", "the secret", "right"))
        .Add(ziptest::AesEntry("notes.txt", "more notes", "right", 3))
        .Stored("plain.txt", "open")
        .Build();
}

} // namespace

using Passwords = TElementTest;

TEST_F(Passwords, ShowingAnEntryAsksOnceAndAgainAfterAWrongAnswer)
{
    const struct {
        const char* what;
        // The script may hold more answers than are used: with "a", "b", "c", "d" the entry fails
        // after the third, and "d" is never taken. It may also run out: after the single "" the
        // second question gets no answer, yet the error is WrongPassword and not Encrypted, since
        // a password had been tried.
        std::deque<std::optional<std::string>> script;
        Lines questions;
        const char* shown;      // the last stream sent
        const char* errorStart; // the start of the failure text, or "" for none
    } cases[] = {
        {"the right password", {"right"}, {"Password for secret.txt in a.zip:"}, "the secret @end", ""},
        {"a wrong one, then the right one",
         {"wrong", "right"},
         {"Password for secret.txt in a.zip:", "Wrong password. Password for secret.txt in a.zip:"},
         "the secret @end",
         ""},
        {"Cancel", {std::nullopt}, {"Password for secret.txt in a.zip:"}, " @end", "Encrypted"},
        {"three wrong ones: then the entry fails",
         {"a", "b", "c", "d"},
         {"Password for secret.txt in a.zip:", "Wrong password. Password for secret.txt in a.zip:",
          "Wrong password. Password for secret.txt in a.zip:"},
         " @end",
         "WrongPassword"},
        {"an empty password is a password",
         {""},
         {"Password for secret.txt in a.zip:", "Wrong password. Password for secret.txt in a.zip:"},
         " @end",
         "WrongPassword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new element for each case, so that no password kept from the case before answers in
        // place of the script.
        TPasswordRun run;
        run.Load("a.zip", SecretArchive());
        run.Answerer.Script = c.script;
        run.Rig.UnZipFile("secret.txt");
        EXPECT_EQ(run.Answerer.Questions, c.questions);
        EXPECT_EQ(run.Shown(), c.shown);
        EXPECT_TRUE(run.LastError().starts_with(c.errorStart)) << run.LastError();
        // starts_with("") is true for any text, so the cases that expect no error need this exact
        // comparison.
        if (*c.errorStart == '\0') {
            EXPECT_EQ(run.LastError(), "");
        }
        // Looks through everything recorded since the element was made, the listing included. The
        // archive's contents and names do not contain "right", so a hit can only be the password.
        for (const std::string& got : run.Rig.Log->Got)
            EXPECT_EQ(got.find("right"), std::string::npos) << "no password in any message: " << got;
    }
}

TEST_F(Passwords, KeptForTheArchiveForgottenWithIt)
{
    TPasswordRun run;
    run.Load("a.zip", SecretArchive());
    // One answer only: a second question would go unanswered and notes.txt would fail.
    run.Answerer.Script = {"right"};
    run.Rig.UnZipFile("secret.txt");
    // The two entries use different ciphers, so what is kept must be the password itself and not a
    // key made for one entry.
    run.Rig.UnZipFile("notes.txt"); // the same password serves: not asked again
    EXPECT_EQ(run.Shown(), "more notes @end");
    run.Rig.UnZipFile("plain.txt");
    EXPECT_EQ(run.Shown(), "open @end");
    EXPECT_EQ(run.Answerer.Questions.size(), 1u);

    // another archive: asked again, and without a window to ask, the entry fails in words
    run.Load("b.zip", SecretArchive());
    // The first answer has been used up, so the script is filled again. Questions is not cleared,
    // which is why the count goes from 1 to 2.
    run.Answerer.Script = {"right"};
    run.Rig.UnZipFile("secret.txt");
    EXPECT_EQ(run.Answerer.Questions.size(), 2u);
    // The password of a.zip would have fitted b.zip too. Being asked, and without the "Wrong
    // password." prefix, shows that it was dropped on loading and not tried.
    EXPECT_EQ(run.Answerer.Questions.back(), "Password for secret.txt in b.zip:");

    // Nothing is linked to onPassword here, and the entry fails with the same "Encrypted" error as
    // after Cancel.
    TUnZipRig alone;
    alone.LoadZip((run.Dir / "a.zip").string());
    alone.UnZipFile("secret.txt");
    ASSERT_FALSE(alone.Log->On(PointError).empty());
    EXPECT_TRUE(alone.Log->On(PointError).back().starts_with("Encrypted")) << alone.Log->On(PointError).back();
}

TEST_F(Passwords, ExtractingAllAsksOnTheWindowThread)
{
    const struct {
        const char* what;
        // The Cancel case holds two empty answers for its two encrypted entries. Only one question
        // may come, so a second one would be answered the same way but show in the count.
        std::deque<std::optional<std::string>> script;
        size_t questions;
        // A set, because a directory is listed in no fixed order.
        std::set<std::string> written;
        const char* statusStart;
    } cases[] = {
        {"asked once, every entry written",
         {"right"},
         1,
         {"secret.txt", "notes.txt", "plain.txt"},
         "UnZipAll: 3 files written to "},
        {"a wrong answer, then the right one",
         {"nope", "right"},
         2,
         {"secret.txt", "notes.txt", "plain.txt"},
         "UnZipAll: 3 files written to "},
        {"Cancel: asked no more, the open entry alone",
         {std::nullopt, std::nullopt},
         1,
         {"plain.txt"},
         "UnZipAll: 1 file written to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TPasswordRun run;
        run.Load("a.zip", SecretArchive());
        run.Answerer.Script = c.script;
        // Files left by an earlier case would be counted as written: the Cancel case expects
        // plain.txt alone, after two cases that wrote three files each.
        fs::remove_all(run.Dir / "out");
        run.Rig.UnZipAll((run.Dir / "out").string());
        // Extraction runs on a worker, so the test must keep pumping messages for the questions to
        // be answered while it waits.
        ASSERT_TRUE(PumpUntil(run.App, [&] { return !run.Rig.UnZip->IsWorkerRunning(); }));
        EXPECT_EQ(run.Answerer.Questions.size(), c.questions);
        // The test's thread is the one that pumps, so it plays the window thread; a question
        // raised directly on the worker would show another id.
        EXPECT_EQ(run.Answerer.Thread, std::this_thread::get_id()) << "the dialog runs on the window thread";
        std::set<std::string> written;
        for (const auto& e : fs::directory_iterator(run.Dir / "out"))
            written.insert(e.path().filename().string());
        EXPECT_EQ(written, c.written);
        // Reads the text back to show that the right password gave the right contents, which the
        // file's name alone would not.
        if (written.count("secret.txt")) {
            EXPECT_EQ(ReadFile(run.Dir / "out" / "secret.txt"), "the secret");
        }
        const Lines status = run.Rig.Log->On(PointStatusInfo);
        ASSERT_FALSE(status.empty());
        EXPECT_TRUE(status.back().starts_with(c.statusStart)) << status.back();
    }
}
