// The programs' entry routines: "/ih" shows only the information box; any other
// first argument opens the window, which runs until it is closed.
#include "AppRig.h"
#include "ProgramEntry.h"
#include "UnzipDemo.h"
#include "UnzipView.h"
#include "wvMainForm_1E14480.h"
#include "wvMainForm_2164860.h"

namespace {

TEST(TEntryTest, OnlyASlashIhFirstArgumentAsksForTheInformationBox)
{
    const struct {
        const char* argument;
        bool info;
    } cases[] = {
        {"/ih", true}, {"\"/ih\"", true}, {"/IH", false},   {"-ih", false},
        {"", false},   {"/ih ", false},   {"\"/ih", false}, {"/ihx", false},
    };
    // The match is exact apart from one enclosing pair of quotes: a lone opening quote, a trailing
    // space, another case or a further letter each make it an ordinary argument.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(IsInfoRequest(c.argument), c.info);
    }
}

class TProgramEntryTest : public TWindowTest {};

TEST_F(TProgramEntryTest, SlashIhShowsTheBoxAndNoWindow)
{
    const struct {
        const char* what;
        int (*run)(std::string_view);
    } programs[] = {{"unzipview", RunUnzipView}, {"unzipdemo", RunUnzipDemo}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.what);
        // Both logs are emptied for each program, or the second one would be judged by the box and
        // calls of the first.
        Backend.MessageBoxes.clear();
        Backend.Calls.clear();
        EXPECT_EQ(p.run("/ih"), 0);
        ASSERT_EQ(Backend.MessageBoxes.size(), 1u);
        EXPECT_EQ(Backend.MessageBoxes[0].first, "Weaver Info");
        EXPECT_EQ(Backend.MessageBoxes[0].second, "\xD0\xA1\xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0\xD0\xBD\xD0\xBE"
                                                  " \xD0\xB2 Weaver."); // "Сделано в Weaver." in UTF-8
        // The call log shows that no control was created at all, not merely that none is left.
        EXPECT_TRUE(apptest::CallsStarting(Backend.Calls, "Create").empty());
        EXPECT_EQ(keel::TApplication::Instance(), nullptr);
    }
}

TEST_F(TProgramEntryTest, OtherArgumentsOpenTheWindowUntilItCloses)
{
    for (const char* argument : {"/IH", "-ih", "archive.zip"}) {
        SCOPED_TRACE(argument);
        bool browserShown = false;
        // The second argument holds the steps to run while the window is open. The step has to
        // close the window, or the entry routine would not return.
        EXPECT_EQ(apptest::RunProgram([argument] { return RunUnzipView(argument); }, {[&] {
                                          // The state is saved in a local because the global form
                                          // pointer is null again once the program has returned.
                                          browserShown = ClassMainForm_2164860->MainForm->Handle()->Visible;
                                          Backend.Close(ClassMainForm_2164860->MainForm->Handle());
                                      }}),
                  0);
        EXPECT_TRUE(browserShown);
        EXPECT_EQ(ClassMainForm_2164860, nullptr);
        EXPECT_EQ(Backend.LiveControls(), 0);
        // This state outlives a single run, so it is reset before the next argument starts the
        // program again.
        core::ResetDelivery();
        core::TStartList::Reset();
    }

    bool listerListed = false;
    // An empty argument is not "/ih" either, so the lister opens its window.
    EXPECT_EQ(apptest::RunProgram([] { return RunUnzipDemo(""); }, {[&] {
                                      listerListed = !ClassMainForm_1E14480->ListBox->Handle()->Items.empty();
                                      Backend.Close(ClassMainForm_1E14480->MainForm->Handle());
                                  }}),
              0);
    EXPECT_TRUE(listerListed);
    EXPECT_EQ(ClassMainForm_1E14480, nullptr);
    EXPECT_EQ(Backend.LiveControls(), 0);
}

} // namespace
