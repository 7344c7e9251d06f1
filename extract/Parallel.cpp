// Ordered parallel runs over entries.
#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Workers claim runs of this many consecutive entries: the entries of one folder
// usually follow each other, so a run keeps one worker's open folders and read
// buffer in use, and the calling thread is woken once a run, not once an entry.
constexpr size_t RunLength = 16;

constexpr size_t NobodyWaits = static_cast<size_t>(-1);

} // namespace

unsigned DecodeThreads()
{
    // QUILLON_THREADS=1 runs everything on one thread (the tests compare both runs)
    if (const char* given = std::getenv("QUILLON_THREADS"); given != nullptr && *given != 0)
        return static_cast<unsigned>(std::clamp(std::atoi(given), 1, 64));
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void RunInOrder(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& work,
                const std::function<void(size_t)>& take, const std::function<void()>& idle)
{
    std::atomic<size_t> next{0};
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
    for (size_t i = 0; i < count; ++i)
        done[i].store(false, std::memory_order_relaxed);
    std::mutex lock;
    std::condition_variable finished;
    // The entry whose end the calling thread sleeps for. Both sides use sequentially
    // consistent operations: either the worker sees the index here after marking it
    // done, or the calling thread sees it done after storing the index here.
    std::atomic<size_t> waitingFor{NobodyWaits};

    auto worker = [&](unsigned number) {
        for (size_t first; (first = next.fetch_add(RunLength)) < count;) {
            for (size_t index = first; index < std::min(first + RunLength, count); ++index) {
                work(index, number);
                done[index].store(true);
                if (waitingFor.load() == index) {
                    std::lock_guard<std::mutex> hold(lock);
                    finished.notify_one();
                }
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned number = 0; number < std::max(threads, 1u); ++number)
        pool.emplace_back(worker, number);

    for (size_t index = 0; index < count; ++index) {
        while (!done[index].load(std::memory_order_acquire)) {
            // Sleep until the run holding this entry is finished: one worker does
            // a run in order, so its last entry done means this one is too.
            const size_t last = std::min(count, (index / RunLength + 1) * RunLength) - 1;
            std::unique_lock<std::mutex> hold(lock);
            waitingFor.store(last);
            const bool ended =
                finished.wait_for(hold, std::chrono::milliseconds(250), [&] { return done[last].load(); });
            waitingFor.store(NobodyWaits);
            hold.unlock();
            if (!ended && idle)
                idle();
        }
        take(index);
    }
    for (std::thread& t : pool)
        t.join();
}

namespace {

// A batch that workers claim at once: up to this many items, or items whose costs
// reach BatchCost, whichever comes first.
constexpr size_t BatchItems = 256;
constexpr int64_t BatchCost = 256 * 1024;

class TStreamedRunner {
public:
    explicit TStreamedRunner(const TStreamedRun& run)
        : Run(run), Window(std::max<size_t>(run.Window, 1)), Costs(Window), Done(new std::atomic<bool>[Window]),
          Queue(Window)
    {
        for (size_t i = 0; i < Window; ++i)
            Done[i].store(false, std::memory_order_relaxed);
        Pending.reserve(BatchItems);
    }

    void Go()
    {
        std::vector<std::thread> pool;
        for (unsigned number = 0; number < std::max(Run.Threads, 1u); ++number)
            pool.emplace_back([this, number] { Work(number); });
        Feed();
        for (std::thread& t : pool)
            t.join();
    }

private:
    const TStreamedRun& Run;
    const size_t Window;
    std::vector<int64_t> Costs; // written when an item is made, read when it is claimed
    const std::unique_ptr<std::atomic<bool>[]> Done;

    // The items handed to the workers and not claimed yet (a ring of indices, no
    // more than Window of them), and whether there will be no more; under Lock.
    // Items done while they were made never enter it: their slots go back to the
    // calling thread at once, and no worker may look at them after that.
    std::mutex Lock;
    std::condition_variable ItemsReady;
    std::vector<size_t> Queue;
    size_t QueueHead = 0, QueueTail = 0;
    bool Ended = false;

    // The calling thread's items not handed out yet.
    std::vector<size_t> Pending;
    int64_t PendingCost = 0;

    // The item the calling thread sleeps for; see RunInOrder.
    std::mutex TakeLock;
    std::condition_variable ItemDone;
    std::atomic<size_t> WaitingFor{NobodyWaits};

    void Work(unsigned number)
    {
        size_t batch[BatchItems];
        for (;;) {
            size_t count = 0;
            {
                std::unique_lock<std::mutex> hold(Lock);
                ItemsReady.wait(hold, [&] { return QueueHead < QueueTail || Ended; });
                if (QueueHead == QueueTail)
                    return; // ended, and everything claimed
                int64_t cost = 0;
                while (QueueHead < QueueTail && count < BatchItems && cost < BatchCost) {
                    const size_t index = Queue[QueueHead++ % Window];
                    cost += Costs[index % Window];
                    batch[count++] = index;
                }
            }
            for (size_t i = 0; i < count; ++i) {
                const size_t index = batch[i];
                Run.Work(index % Window, number);
                Done[index % Window].store(true);
                if (WaitingFor.load() == index) {
                    std::lock_guard<std::mutex> hold(TakeLock);
                    ItemDone.notify_one();
                }
            }
        }
    }

    void Publish(bool ended)
    {
        {
            std::lock_guard<std::mutex> hold(Lock);
            for (size_t index : Pending)
                Queue[QueueTail++ % Window] = index;
            Ended = ended;
        }
        Pending.clear();
        PendingCost = 0;
        ItemsReady.notify_all();
    }

    // Makes items while the window has room, hands them to the workers in batches,
    // and takes finished ones in order.
    void Feed()
    {
        size_t made = 0, taken = 0;
        bool ended = false, endPublished = false;
        for (;;) {
            while (!ended && made - taken < Window) {
                const size_t slot = made % Window;
                Done[slot].store(false, std::memory_order_relaxed);
                const int64_t cost = Run.Produce(slot);
                if (cost == TStreamedRun::NoMore) {
                    ended = true;
                    break;
                }
                Costs[slot] = cost;
                if (cost == TStreamedRun::DoneHere) {
                    Done[slot].store(true, std::memory_order_relaxed);
                } else {
                    Pending.push_back(made);
                    PendingCost += cost;
                    if (Pending.size() >= BatchItems || PendingCost >= BatchCost)
                        Publish(false);
                }
                ++made;
                // what is finished already is taken on the way
                for (; taken < made && Done[taken % Window].load(std::memory_order_acquire); ++taken)
                    Run.Take(taken % Window);
            }
            if (!Pending.empty() || (ended && !endPublished)) {
                Publish(ended);
                endPublished = ended;
            }
            if (taken == made) {
                if (ended)
                    return;
                continue;
            }
            WaitFor(taken);
            Run.Take(taken % Window);
            ++taken;
        }
    }

    void WaitFor(size_t index)
    {
        std::atomic<bool>& done = Done[index % Window];
        while (!done.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> hold(TakeLock);
            WaitingFor.store(index);
            const bool finished = ItemDone.wait_for(hold, std::chrono::milliseconds(250), [&] { return done.load(); });
            WaitingFor.store(NobodyWaits);
            hold.unlock();
            if (!finished && Run.Idle)
                Run.Idle();
        }
    }
};

} // namespace

void RunStreamed(const TStreamedRun& run)
{
    TStreamedRunner(run).Go();
}
