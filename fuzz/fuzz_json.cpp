// JSON text: parsing never crashes, and a parsed tree written with toJson parses to an equal
// tree whose text is then a fixed point (Oracles.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/Oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    const std::string problem = fuzz_oracle::CheckJson(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_json: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
