// A worker feeding a progress bar through the main window's application object:
// values arrive in order on the window thread, and closing the window while the
// worker waits releases it.
#include "WindowTest.h"

#include "elements/wvMainForm.h"
#include "elements/wvProgressBar.h"
#include "keel/Thread.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

class MainFormThread : public TWindowTest {};

} // namespace

TEST_F(MainFormThread, ProgressFromAWorkerArrivesInOrder)
{
    TWVMainForm form;
    TWVProgressBar bar(&form);
    TProbe source; // stands for an element whose worker reports progress
    Link(source.onOut, &bar, &TWVProgressBar::doPosition);
    core::RunStartStep();
    keel::TApplication& app = form.Application();

    keel::TThread worker;
    worker.Start([&](const keel::TStopFlag& stop) {
        for (int i = 1; i <= 20; ++i)
            app.SendToUiThread([&, i] { source.onOut.SendInt(i); }, &stop);
        app.SendToUiThread([&] { source.onOut.SendInt(0); }, &stop);
        app.Quit();
    });
    form.Run();
    worker.Join();

    std::vector<std::string> positions;
    for (const std::string& call : Backend.Calls)
        if (call.rfind("Position ", 0) == 0)
            positions.push_back(call.substr(call.rfind(' ') + 1));
    std::vector<std::string> expected{"0"}; // the bar's first position
    for (int i = 1; i <= 20; ++i)
        expected.push_back(std::to_string(i));
    expected.push_back("0");
    EXPECT_EQ(positions, expected);
}

TEST_F(MainFormThread, ClosingTheWindowReleasesAWaitingWorker)
{
    std::atomic<int> refused{0};
    keel::TThread worker;
    {
        TWVMainForm form;
        TWVProgressBar bar(&form);
        TProbe source;
        Link(source.onOut, &bar, &TWVProgressBar::doPosition);
        core::RunStartStep();
        keel::TApplication& app = form.Application();
        worker.Start([&](const keel::TStopFlag& stop) {
            for (int i = 1; !stop.Requested(); ++i) {
                if (!app.SendToUiThread([&, i] { source.onOut.SendInt(i); }, &stop)) {
                    ++refused;
                    return;
                }
            }
        });
        app.ProcessMessages(); // take a value or two, then the user closes the window
        std::this_thread::sleep_for(5ms);
        app.ProcessMessages();
        Backend.Close(form.Handle());
        // what an element's destructor does with its worker: wait for it (no stop request needed)
        worker.Join();
    }
    EXPECT_EQ(refused, 1);
}
