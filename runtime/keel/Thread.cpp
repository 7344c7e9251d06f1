// The worker thread object.
#include "keel/Thread.h"

#include <cassert>

namespace keel {

// Runs one body at a time on a worker thread; destruction requests a stop and waits for the body.
TThread::~TThread()
{
    RequestStop();
    Join();
}

bool TThread::Start(std::function<void(const TStopFlag& stop)> body)
{
    if (Running())
        return false;
    // Assigning to a std::thread that is still joinable would terminate the process.
    Join();
    StopFlag.Clear();
    Started = true;
    // Set before the thread exists, or a quick body's false could be overwritten.
    Running_.store(true, std::memory_order_release);
    Worker = std::thread([this, body = std::move(body)] {
        body(StopFlag);
        Running_.store(false, std::memory_order_release);
    });
    return true;
}

void TThread::Join()
{
    assert(!IsWorkerThread() && "a worker cannot wait for itself");
    if (Worker.joinable())
        Worker.join();
}

} // namespace keel
