// A benchmark that times work which never happened prints a fine figure for nothing. Each
// benchmark states what its loop must have done; a miss marks the benchmark as failed and the
// program exits 1, so a stalled game or an idle loop fails CI's smoke run instead of passing it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace cats::bench {

inline int& missedWork() {
    static int missed = 0;
    return missed;
}

// False (and the benchmark failed with `what`) when the work did not happen.
inline bool requireWork(benchmark::State& state, bool happened, const std::string& what) {
    if (happened) return true;
    ++missedWork();
    std::fprintf(stderr, "the timed work did not happen: %s\n", what.c_str());
    state.SkipWithError(what.c_str());
    return false;
}

// BENCHMARK_MAIN with the work checks: exit 1 when any benchmark missed its work.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (missedWork() > 0) {
        std::fprintf(stderr, "%d benchmark(s) timed work that did not happen\n", missedWork());
        return 1;
    }
    return 0;
}

}  // namespace cats::bench

#define CATS_BENCHMARK_MAIN()                          \
    int main(int argc, char** argv) {                  \
        return cats::bench::runBenchmarks(argc, argv); \
    }
