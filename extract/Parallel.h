// Work on entries spread over the processor's cores, results taken in archive
// order: what a command prints is the same as in a serial run.
#pragma once
#include <cstddef>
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
