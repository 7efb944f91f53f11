// The frame decoder fed a byte stream in chunks of varying sizes, the way receives arrive; the
// input layout and what must hold are in Oracles.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/Oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return 0;
    const std::string problem = fuzz_oracle::CheckFrames(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_frame: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
