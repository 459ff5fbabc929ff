#pragma once

// Work items shared out to a few threads, each taking the next item when it is free.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tervanta {

// Calls work(item, worker) for every item from 0 to count - 1 on up to `threads` threads, the
// calling one among them; worker (0 to threads - 1) lets each thread keep buffers of its own.
template <typename Work>
void ParallelFor(std::size_t count, unsigned threads, const Work& work) {
    if (count == 0) return;
    std::atomic<std::size_t> next{0};
    const auto run = [&](unsigned worker) {
        for (std::size_t item = next++; item < count; item = next++) work(item, worker);
    };
    const unsigned helpers = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), count)) - 1;
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (unsigned worker = 1; worker <= helpers; ++worker) pool.emplace_back(run, worker);
    run(0);
}

}  // namespace tervanta
