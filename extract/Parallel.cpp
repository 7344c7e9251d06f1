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
