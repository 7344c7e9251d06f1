// TApplication, the application object: the window thread's message loop
// (Run, ProcessMessages, Quit) and SendToUiThread, which runs a call on the window
// thread while the calling worker waits. The loop is pluggable: a window backend
// gives its own TMessageLoop; without one a plain queue (TQueueLoop) serves.
// At most one application object exists; Instance() finds it.
#pragma once
#include "keel/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace keel {

// What a window system provides to the application object.
class TMessageLoop {
public:
    virtual ~TMessageLoop() = default;
    // Handles messages and posted calls until Quit.
    virtual void Run() = 0;
    // One non-blocking pass over the messages and calls pending now.
    virtual void ProcessMessages() = 0;
    // Queues call to run on the loop's thread and wakes the loop. Any thread.
    virtual void Post(std::function<void()> call) = 0;
    // Makes Run return once the current message is handled. Any thread.
    virtual void Quit() = 0;
};

// The loop without a window system: a queue of posted calls.
class TQueueLoop final : public TMessageLoop {
public:
    void Run() override;
    void ProcessMessages() override;
    void Post(std::function<void()> call) override;
    void Quit() override;

private:
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Calls;
    std::atomic<size_t> CallCount{0}; // Calls.size(), for a look without the lock
    bool QuitRequested = false;
};

class TApplication {
public:
    // The creating thread becomes the window thread. loop: the backend's, or a TQueueLoop.
    explicit TApplication(std::unique_ptr<TMessageLoop> loop = nullptr);
    // Shuts down (see Shutdown) before it goes. Destroy it only after every worker
    // that may call SendToUiThread has been joined (elements go before the main form).
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The application object, or nullptr when there is none.
    static TApplication* Instance();

    bool IsUiThread() const { return std::this_thread::get_id() == UiThread; }
    // Window thread only.
    void Run() { Loop->Run(); }
    void ProcessMessages();
    // Any thread.
    void Quit() { Loop->Quit(); }
    // Queues call for the window thread without waiting for it. Any thread.
    void Post(std::function<void()> call) { Loop->Post(std::move(call)); }
    // Times ProcessMessages ran (so tests can see a listing let the window system in).
    int64_t ProcessMessagesCount() const { return PassCount.load(std::memory_order_relaxed); }

    // Runs call on the window thread and returns when it has finished: true. On the
    // window thread itself it runs at once. Returns false without running it when the
    // application is shutting down, or when stop (if given) is requested while the
    // call still waits to be taken; a call already running is waited for. So a worker
    // whose owner asks it to stop, or whose application closes, never stays blocked
    // here while the window thread waits for it.
    bool SendToUiThread(std::function<void()> call, const TStopFlag* stop = nullptr);
    // Wakes senders blocked in SendToUiThread so that they look at their stop flag
    // again (call after TStopFlag::Request; without it they look every few milliseconds).
    void WakeSenders();
    // Refuses further cross-thread calls and releases every waiting sender. Any thread.
    void Shutdown();
    bool IsShuttingDown() const { return ShuttingDown.load(std::memory_order_acquire); }

private:
    struct TPendingCall;

    std::unique_ptr<TMessageLoop> Loop;
    std::thread::id UiThread;
    std::atomic<int64_t> PassCount{0};
    std::atomic<bool> ShuttingDown{false};
    // Guards the states of pending cross-thread calls; Done wakes their senders.
    std::mutex CallLock;
    std::condition_variable Done;
};

} // namespace keel
