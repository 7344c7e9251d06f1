// The application object, its plain queue loop and cross-thread calls.
#include "keel/Application.h"

#include <atomic>
#include <cassert>
#include <chrono>

namespace keel {

namespace {
std::atomic<TApplication*> Current{nullptr};

// How long a side of a cross-thread call looks for the other before it sleeps:
// longer than a worker takes to write a small file and to run a short call, far
// shorter than anything a person could notice.
constexpr std::chrono::microseconds CallSpin{100};
} // namespace

// ---- plain queue loop ---------------------------------------------------------------------------

void TQueueLoop::Run()
{
    std::unique_lock lock(Lock);
    for (;;) {
        if (Calls.empty() && !QuitRequested) {
            // A worker that sends value after value posts the next one soon after
            // the last was taken: look for it a little before going to sleep, so
            // that neither side pays for a sleep and a wake-up per value.
            lock.unlock();
            SpinUntil([this] { return CallCount.load(std::memory_order_relaxed) != 0; }, CallSpin);
            lock.lock();
        }
        Wake.wait(lock, [this] { return QuitRequested || !Calls.empty(); });
        if (QuitRequested)
            break;
        std::function<void()> call = std::move(Calls.front());
        Calls.pop_front();
        CallCount.store(Calls.size(), std::memory_order_relaxed);
        lock.unlock();
        call();
        lock.lock();
    }
    QuitRequested = false; // a later Run starts afresh
}

void TQueueLoop::ProcessMessages()
{
    std::deque<std::function<void()>> now;
    {
        std::lock_guard lock(Lock);
        now.swap(Calls);
        CallCount.store(0, std::memory_order_relaxed);
    }
    // Calls posted while these run wait for the next pass.
    for (auto& call : now)
        call();
}

void TQueueLoop::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(Lock);
        Calls.push_back(std::move(call));
        CallCount.store(Calls.size(), std::memory_order_relaxed);
    }
    Wake.notify_all(); // no system call when the loop is spinning, not sleeping
}

void TQueueLoop::Quit()
{
    {
        std::lock_guard lock(Lock);
        QuitRequested = true;
    }
    Wake.notify_all();
}

// ---- application object -------------------------------------------------------------------------

// One cross-thread call. Shared by the sender and the posted closure, so whichever
// side finishes last frees it. State moves Waiting -> Running -> Finished on the
// window thread, or Waiting -> Dropped when the sender gives up.
struct TApplication::TPendingCall {
    enum class TState { Waiting, Running, Finished, Dropped };
    std::function<void()> Call;
    TState State = TState::Waiting;
    std::atomic<bool> Finished{false}; // State reached Finished: a look without the lock
};

TApplication::TApplication(std::unique_ptr<TMessageLoop> loop)
    : Loop(loop ? std::move(loop) : std::make_unique<TQueueLoop>()), UiThread(std::this_thread::get_id())
{
    TApplication* expected = nullptr;
    [[maybe_unused]] const bool first = Current.compare_exchange_strong(expected, this);
    assert(first && "one application object at a time");
}

TApplication::~TApplication()
{
    Shutdown();
    TApplication* self = this;
    Current.compare_exchange_strong(self, nullptr);
}

TApplication* TApplication::Instance()
{
    return Current.load(std::memory_order_acquire);
}

void TApplication::ProcessMessages()
{
    PassCount.fetch_add(1, std::memory_order_relaxed);
    Loop->ProcessMessages();
}

bool TApplication::SendToUiThread(std::function<void()> call, const TStopFlag* stop)
{
    if (IsUiThread()) {
        call();
        return true;
    }
    if (IsShuttingDown() || (stop != nullptr && stop->Requested()))
        return false;

    auto pending = std::make_shared<TPendingCall>();
    pending->Call = std::move(call);
    Loop->Post([this, pending] {
        {
            std::lock_guard lock(CallLock);
            if (pending->State != TPendingCall::TState::Waiting)
                return; // the sender gave up
            pending->State = TPendingCall::TState::Running;
        }
        pending->Call();
        {
            std::lock_guard lock(CallLock);
            pending->State = TPendingCall::TState::Finished;
            pending->Finished.store(true, std::memory_order_release);
        }
        Done.notify_all(); // no system call when the sender is spinning, not sleeping
    });

    // The window thread usually takes the call within microseconds: look before sleeping.
    if (SpinUntil([&] { return pending->Finished.load(std::memory_order_acquire); }, CallSpin))
        return true;
    std::unique_lock lock(CallLock);
    for (;;) {
        if (pending->State == TPendingCall::TState::Finished)
            return true;
        const bool giveUp = IsShuttingDown() || (stop != nullptr && stop->Requested());
        if (giveUp && pending->State == TPendingCall::TState::Waiting) {
            pending->State = TPendingCall::TState::Dropped;
            return false;
        }
        // A running call always finishes; only a waiting one can be dropped. The
        // timeout covers a stop request made without WakeSenders.
        Done.wait_for(lock, std::chrono::milliseconds(5));
    }
}

void TApplication::WakeSenders()
{
    {
        std::lock_guard lock(CallLock); // a sender between its check and its wait sees the wake
    }
    Done.notify_all();
}

void TApplication::Shutdown()
{
    ShuttingDown.store(true, std::memory_order_release);
    WakeSenders();
}

} // namespace keel
