/*
 * Adds each frame's delta, unscaled and scaled, to running sums, and measures real time since
 * construction on the process clock.
 */
#include "engine/time/Time.h"

#include "engine/time/Clock.h"

namespace engine {

Time::Time() : startMonotonic_(clock().monotonicSeconds()) {}

double Time::realtimeSinceStartup() const {
    return clock().monotonicSeconds() - startMonotonic_;
}

void Time::advance(float dt) {
    if (!(dt > 0)) dt = 0;  // also catches NaN
    unscaledDeltaTime_ = dt;
    deltaTime_ = dt * timeScale_;
    unscaledTime_ += dt;
    time_ += deltaTime_;
    ++frameCount_;
}

}  // namespace engine
