// Bodies from the network: decoding never crashes or reads outside the body, and whatever
// decodes encodes again to a body that decodes to an equal tree (Oracles.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/Oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 600000) return 0;
    const std::string problem = fuzz_oracle::CheckBson(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_bson: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
