// TThread: one worker thread with a stop request. Its destructor requests a stop
// and waits for the body to end; a body checks Stop() at safe points.
#pragma once
#include <atomic>
#include <functional>
#include <thread>

namespace keel {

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
