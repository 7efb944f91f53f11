// Frame time: the scaled delta that game rules use, the unscaled delta that interface animation
// uses, the time scale (0 pauses everything scaled) and the real time since start, read from the
// process clock so that a ManualClock drives it in tests.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    Time();

    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    // Negative scales are taken as 0.
    void setTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0; }
    // Sums of the scaled and unscaled deltas of every frame so far.
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    // Monotonic clock seconds since this Time was made.
    double realtimeSinceStartup() const;
    uint64_t frameCount() const { return frameCount_; }

    // One frame of `dt` real seconds (negative counts as 0).
    void advance(float dt);

private:
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    double time_ = 0;
    double unscaledTime_ = 0;
    double startMonotonic_;
    uint64_t frameCount_ = 0;
};

}  // namespace engine
