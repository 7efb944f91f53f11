// Times whole frames inside a benchmark loop and reports what a player feels: the mean and the
// 99th percentile frame time against the 60 fps budget, and heap allocations per steady frame.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace cats::bench {

// The mean and 99th percentile of the frame times (ms) beside the 60 fps budget.
inline void reportFrameTimes(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["mean_ms"] = ms.empty() ? 0 : sum / static_cast<double>(ms.size());
    state.counters["p99_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["budget_ms"] = 1000.0 / 60.0;
}

template <class Frame>
void measureFrames(benchmark::State& state, Frame&& frame) {
    for (int i = 0; i < 30; ++i) frame();  // pictures rasterised, glyphs made, buffers grown
    std::vector<double> ms;
    ms.reserve(1 << 16);
    const size_t before = cats::testing::allocationCount();
    long frames = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const auto t1 = std::chrono::steady_clock::now();
        if (ms.size() < ms.capacity())
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ++frames;
    }
    const size_t allocations = cats::testing::allocationCount() - before;
    reportFrameTimes(state, ms);
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
}

}  // namespace cats::bench
