// TThread: one worker thread with a stop request. Its destructor requests a stop
// and waits for the body to end; a body checks Stop() at safe points.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace keel {

// Looks at `ready` until it holds or `budget` has passed, without sleeping: for a
// wait that is usually over within microseconds (another thread taking a value),
// where putting the thread to sleep and waking it would cost more than the wait.
// The caller then sleeps as usual when it returns false.
template <class TReady> bool SpinUntil(TReady ready, std::chrono::nanoseconds budget)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    for (unsigned round = 1;; ++round) {
        if (ready())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause(); // lets the other hyperthread of this core run
#endif
        if (round % 64 == 0) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::yield(); // a thread waiting for this core (the one we wait for) goes first
        }
    }
}

// A stop request that any thread may set and any thread may read.
class TStopFlag {
public:
    void Request() { Requested_.store(true, std::memory_order_release); }
    bool Requested() const { return Requested_.load(std::memory_order_acquire); }
    void Clear() { Requested_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> Requested_{false};
};

class TThread {
public:
    TThread() = default;
    ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts body on a new thread; false (nothing started) while a body still runs.
    // A finished previous body is joined first and the stop request cleared.
    bool Start(std::function<void(const TStopFlag& stop)> body);
    // Asks the body to stop; it is up to the body to look.
    void RequestStop() { StopFlag.Request(); }
    const TStopFlag& Stop() const { return StopFlag; }
    // Waits until the body has ended (no effect when none was started).
    void Join();
    // True from Start until the body has returned.
    bool Running() const { return Running_.load(std::memory_order_acquire); }
    // True when a body was started and has returned.
    bool Finished() const { return Started && !Running(); }
    bool IsWorkerThread() const { return Worker.get_id() == std::this_thread::get_id(); }

private:
    std::thread Worker;
    TStopFlag StopFlag;
    std::atomic<bool> Running_{false};
    bool Started = false; // owner's thread only
};

} // namespace keel
