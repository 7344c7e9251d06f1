// The application object across threads: values from a worker reach the window
// thread in order while the worker waits, and a waiting worker is released when
// the application shuts down or its owner asks it to stop.
#include "keel/Application.h"
#include "keel/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(ApplicationThread, WorkerValuesArriveOnTheWindowThreadInOrder)
{
    keel::TApplication app;
    const auto uiThread = std::this_thread::get_id();
    std::vector<int> taken; // written on the window thread only
    std::vector<bool> onUiThread;
    std::vector<size_t> seenAfterReturn; // the worker's view right after each send
    bool allSent = true;

    keel::TThread worker;
    worker.Start([&](const keel::TStopFlag&) {
        for (int i = 1; i <= 50; ++i) {
            allSent = app.SendToUiThread([&, i] {
                taken.push_back(i);
                onUiThread.push_back(std::this_thread::get_id() == uiThread);
            }) && allSent;
            seenAfterReturn.push_back(taken.size()); // the value has been taken already
        }
        app.Quit();
    });
    app.Run();
    worker.Join();

    ASSERT_TRUE(allSent);
    ASSERT_EQ(taken.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(taken[static_cast<size_t>(i)], i + 1);
        EXPECT_TRUE(onUiThread[static_cast<size_t>(i)]);
        EXPECT_EQ(seenAfterReturn[static_cast<size_t>(i)], static_cast<size_t>(i + 1));
    }
}

TEST(ApplicationThread, WorkerWaitsUntilTheWindowThreadTakesTheValue)
{
    keel::TApplication app;
    std::atomic<bool> returned{false};
    keel::TThread worker;
    worker.Start([&](const keel::TStopFlag&) {
        app.SendToUiThread([] {});
        returned = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned) << "nobody has taken the value yet";
    while (!returned)
        app.ProcessMessages();
    worker.Join();
}

TEST(ApplicationThread, ShutdownReleasesAWaitingWorkerAndDropsItsCall)
{
    keel::TApplication app;
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    keel::TThread worker;
    worker.Start([&](const keel::TStopFlag&) { result = app.SendToUiThread([&] { ran = true; }) ? 1 : 0; });
    std::this_thread::sleep_for(20ms);
    // the window thread is closing: it shuts down and waits for the worker
    app.Shutdown();
    worker.Join();
    EXPECT_EQ(result, 0);
    app.ProcessMessages();
    EXPECT_FALSE(ran) << "a dropped call never runs later";
}

TEST(ApplicationThread, StopRequestReleasesAWaitingWorker)
{
    keel::TApplication app;
    std::atomic<int> sent{0};
    std::atomic<bool> refused{false};
    keel::TThread worker;
    worker.Start([&](const keel::TStopFlag& stop) {
        while (!stop.Requested()) {
            if (!app.SendToUiThread([&] { ++sent; }, &stop)) {
                refused = true;
                break;
            }
        }
    });
    // take a few values, then destroy the "receiver": stop, wake, wait
    while (sent < 3)
        app.ProcessMessages();
    worker.RequestStop();
    app.WakeSenders();
    worker.Join();
    EXPECT_FALSE(worker.Running());
    EXPECT_TRUE(worker.Finished());
    const int before = sent;
    app.ProcessMessages();
    EXPECT_EQ(sent, before) << "nothing of the stopped worker runs afterwards";
}

TEST(ApplicationThread, StopWithoutWakeStillEndsTheWait)
{
    keel::TApplication app;
    keel::TThread worker;
    std::atomic<bool> result{true};
    worker.Start([&](const keel::TStopFlag& stop) { result = app.SendToUiThread([] {}, &stop); });
    std::this_thread::sleep_for(10ms);
    worker.RequestStop();
    worker.Join(); // returns within the sender's polling interval
    EXPECT_FALSE(result);
}

TEST(ApplicationThread, OnTheWindowThreadTheCallRunsAtOnce)
{
    keel::TApplication app;
    EXPECT_EQ(keel::TApplication::Instance(), &app);
    bool ran = false;
    EXPECT_TRUE(app.SendToUiThread([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(ApplicationThread, ProcessMessagesIsOnePassThatDoesNotBlock)
{
    keel::TApplication app;
    std::vector<int> order;
    app.Post([&] {
        order.push_back(1);
        app.Post([&] { order.push_back(3); }); // waits for the next pass
    });
    app.Post([&] { order.push_back(2); });
    app.ProcessMessages();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    app.ProcessMessages();
    app.ProcessMessages(); // nothing pending: returns at once
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(app.ProcessMessagesCount(), 3);
}

TEST(ApplicationThread, NoApplicationObjectAfterItIsGone)
{
    {
        keel::TApplication app;
    }
    EXPECT_EQ(keel::TApplication::Instance(), nullptr);
}

TEST(ApplicationThread, ThreadObjectJoinsOnDestruction)
{
    std::atomic<bool> ended{false};
    {
        keel::TThread worker;
        worker.Start([&](const keel::TStopFlag& stop) {
            while (!stop.Requested())
                std::this_thread::sleep_for(1ms);
            ended = true;
        });
        EXPECT_FALSE(worker.Start([](const keel::TStopFlag&) {})) << "one body at a time";
    }
    EXPECT_TRUE(ended);
}
