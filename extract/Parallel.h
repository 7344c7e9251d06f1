// Work on entries spread over the processor's cores, results taken in archive
// order: what a command prints is the same as in a serial run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// How many threads decode: one per core, at most four, at least one; the
// environment variable QUILLON_THREADS, when set, gives the number instead.
unsigned DecodeThreads();

// Runs work(index, worker) for every index in [0, count) on `threads` threads
// (worker numbers 0 .. threads - 1, one thread each), and take(index) on the
// calling thread in increasing index order, each once its work has finished.
// While it waits, the calling thread runs idle() about four times a second.
void RunInOrder(size_t count, unsigned threads, const std::function<void(size_t index, unsigned worker)>& work,
                const std::function<void(size_t index)>& take, const std::function<void()>& idle = {});

// Work on items that arrive one after another (entries as the directory walk reads
// them), spread over threads and taken in arrival order, with no more than
// `Window` items held at once: memory stays the same whatever their number.
struct TStreamedRun {
    size_t Window = 4096;
    unsigned Threads = 1;
    // Called on the calling thread: fills slot `slot` (in [0, Window)) with the next
    // item and returns its cost (the bytes its work reads, say), DoneHere when it
    // did the item's work itself (work so small that handing it to another thread
    // would cost more), or NoMore. Workers claim consecutive items up to a cost or
    // a count at once, so small items travel between threads in batches.
    static constexpr int64_t NoMore = -1;
    static constexpr int64_t DoneHere = -2;
    std::function<int64_t(size_t slot)> Produce;
    std::function<void(size_t slot, unsigned worker)> Work;
    // Called on the calling thread, in arrival order, once the item's work is done;
    // the slot is filled anew after it returns.
    std::function<void(size_t slot)> Take;
    // Run about four times a second while the calling thread waits for work.
    std::function<void()> Idle;
};
void RunStreamed(const TStreamedRun& run);
