// Ordered parallel runs over entries.
#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// The standard lets hardware_concurrency return 0 when the count is unknown: the clamp makes that
// 1, and 16 cores give 4.
unsigned DecodeThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

// `work` runs on the pool's threads, `take` and `idle` on the caller's. `take` gets 0 to count - 1
// in order, however the work finishes.
void RunInOrder(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& work,
                const std::function<void(size_t)>& take, const std::function<void()>& idle)
{
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    std::vector<char> done(count, 0); // guarded by lock

    auto worker = [&](unsigned number) {
        // Each index goes to one worker; a worker stops at its first index past the end.
        for (size_t index; (index = next.fetch_add(1)) < count;) {
            work(index, number);
            {
                // Under the lock, so that the waiter cannot miss the change between its test and
                // its wait.
                std::lock_guard<std::mutex> hold(lock);
                done[index] = 1;
            }
            finished.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned number = 0; number < std::max(threads, 1u); ++number)
        pool.emplace_back(worker, number);

    for (size_t index = 0; index < count; ++index) {
        std::unique_lock<std::mutex> hold(lock);
        while (!done[index]) {
            if (!finished.wait_for(hold, std::chrono::milliseconds(250), [&] { return done[index] != 0; }) && idle) {
                // Unlocked, or workers could not mark their entries done while `idle` runs.
                hold.unlock();
                idle();
                hold.lock();
            }
        }
        hold.unlock();
        take(index);
    }
    for (std::thread& t : pool)
        t.join();
}
