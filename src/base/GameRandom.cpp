/*
 * Wraps one Mersenne Twister that seeding and both draws share, so each draw shifts the later
 * ones.
 */
#include "src/base/GameRandom.h"

std::mt19937& GameRandom::engine() {
    // Until initState runs, draws follow seed 0.
    static std::mt19937 gen(0);
    return gen;
}

void GameRandom::initState(int32_t seed) {
    engine().seed(static_cast<uint32_t>(seed));
}

int32_t GameRandom::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Both ends are inclusive: Range(0, 4) draws 0 to 3.
    std::uniform_int_distribution<int64_t> d(minInclusive, int64_t(maxExclusive) - 1);
    return static_cast<int32_t>(d(engine()));
}

double GameRandom::Value() {
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return d(engine());
}
