// The game's random generator: one per process, seeded once at start from the local clock (so two
// starts at the same wall time draw alike, which the designers rely on when replaying a report)
// and by tests with a fixed seed. Draws are uniform over the stated ranges.
#pragma once

#include <cstdint>
#include <random>

class GameRandom {
public:
    static void initState(int32_t seed);
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Uniform in [0, 1).
    static double Value();

private:
    static std::mt19937& engine();
};
