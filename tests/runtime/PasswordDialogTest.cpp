// The password dialog element on the null backend: what the user does in the
// dialog against what the element sends, and that the password shows up nowhere
// else (not in the backend's log).
#include "WindowTest.h"

#include "elements/wvMainForm.h"
#include "elements/wvPasswordDialog.h"

#include <algorithm>

using core::TData;
using Step = ui::TNullBackend::TPasswordStep;

namespace {

// The fixture supplies Backend, the null backend that both plays the user's steps and records what
// the element asked of it.
class PasswordDialog : public TWindowTest {};

// One scripted dialog and what must come of it. Masked has one entry per step, so its length also
// tells how many steps were played.
struct TCase {
    const char* What;
    std::vector<Step> Steps;
    std::vector<std::string> Sent; // through onPassword, as "text/index"
    size_t Cancels;                // onCancel
    std::vector<bool> Masked;      // the entry after each step
};

TEST_F(PasswordDialog, SendsWhatWasTypedOnOkAndCancelOtherwise)
{
    // In the show and hide case "ab" is typed masked, the toggle shows the text (false), "c d" is
    // typed in the open (false), the second toggle hides it again (true) and OK leaves it so
    // (true). One text, "abc d", goes out at index 0.
    const TCase cases[] = {
        {"OK sends the typed text", {{Step::Type, "s3cret"}, {Step::Ok, ""}}, {"s3cret/0"}, 0, {true, true}},
        {"Cancel sends cancel only", {{Step::Type, "s3cret"}, {Step::Cancel, ""}}, {}, 1, {true, true}},
        {"showing and hiding the text leaves it as typed",
         {{Step::Type, "ab"}, {Step::ToggleShow, ""}, {Step::Type, "c d"}, {Step::ToggleShow, ""}, {Step::Ok, ""}},
         {"abc d/0"},
         0,
         {true, false, false, true, true}},
        {"a UTF-8 password goes out as its bytes",
         {{Step::Type, "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\xE2\x82\xAC"}, {Step::Ok, ""}},
         {"\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C\xE2\x82\xAC/0"},
         0,
         {true, true}},
        {"an empty password is a password", {{Step::Ok, ""}}, {"/0"}, 0, {true}},
        {"a dialog closed without an answer is cancelled", {{Step::Type, "x"}}, {}, 1, {true}},
    };
    core::RunStartStep(); // delivery on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A new dialog and new probes for each case keep its counts apart from those of the case
        // before; Backend is shared by them all.
        TWVPasswordDialog dialog;
        TProbe sent, cancelled;
        Link(dialog.onPassword, &sent, &TProbe::doIn);
        Link(dialog.onCancel, &cancelled, &TProbe::doIn);
        // The outer list has one entry per dialog, the inner one its steps. It must be filled
        // before doExecute, which plays the steps before it returns.
        Backend.PasswordAnswers = {c.Steps};
        TData none;
        dialog.doExecute(none, 0);
        EXPECT_EQ(sent.Got, c.Sent);
        EXPECT_EQ(cancelled.Got.size(), c.Cancels);
        EXPECT_EQ(Backend.PasswordMasked, c.Masked);
    }
}

TEST_F(PasswordDialog, BelongsToTheMainWindowAndTheLogHoldsNoPassword)
{
    TWVMainForm form;
    TWVPasswordDialog dialog(&form);
    dialog.Title = "Encrypted entry";
    dialog.Prompt = "Password for secret.txt in a.zip:";
    TProbe sent;
    Link(dialog.onPassword, &sent, &TProbe::doIn);
    core::RunStartStep();

    Backend.PasswordAnswers = {{{Step::Type, "hunter2"}, {Step::Ok, ""}}};
    TData none;
    dialog.doExecute(none, 0);
    // The password did go out, which gives the search of the log below its meaning.
    EXPECT_EQ(sent.Got, (std::vector<std::string>{"hunter2/0"}));
    EXPECT_EQ(Backend.LastPasswordDesc.Title, "Encrypted entry");
    EXPECT_EQ(Backend.LastPasswordDesc.Prompt, "Password for secret.txt in a.zip:");
    // find compares whole entries, so the owner window and the title must both stand in this one
    // call.
    EXPECT_NE(std::find(Backend.Calls.begin(), Backend.Calls.end(), "PasswordDialog MainWindow#1 Encrypted entry"),
              Backend.Calls.end());
    for (const std::string& call : Backend.Calls)
        EXPECT_EQ(call.find("hunter2"), std::string::npos) << call;
}

} // namespace
