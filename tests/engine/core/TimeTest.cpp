// Tests engine/time/Time.h as the frame loop drives it.
#include <gtest/gtest.h>

#include "tests/engine/core/EngineFixture.h"

namespace {

class TimeTest : public enginetest::EngineTest {};

TEST_F(TimeTest, ScaledUnscaledAndRealTime) {
    engine::Time& t = engine_.time();
    struct Frame {
        float dt, scale;
        float delta;
        double time, unscaledTime;
    };
    const Frame frames[] = {
        {0.5f, 1.0f, 0.5f, 0.5, 0.5},
        {0.5f, 2.0f, 1.0f, 1.5, 1.0},
        {0.5f, 0.0f, 0.0f, 1.5, 1.5},   // paused: scaled time stands still
        {-1.0f, 1.0f, 0.0f, 1.5, 1.5},  // a clock going backwards is no frame time
    };
    for (const Frame& f : frames) {
        t.setTimeScale(f.scale);
        engine_.step(f.dt);
        EXPECT_FLOAT_EQ(t.deltaTime(), f.delta);
        EXPECT_DOUBLE_EQ(t.time(), f.time);
        EXPECT_DOUBLE_EQ(t.unscaledTime(), f.unscaledTime);
    }
    EXPECT_EQ(t.frameCount(), 4u);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime(), 0.0f);
    t.setTimeScale(-3);
    EXPECT_EQ(t.timeScale(), 0.0f);

    // Real time follows the process clock, not the frames.
    EXPECT_DOUBLE_EQ(t.realtimeSinceStartup(), 0.0);
    clock_.advanceSeconds(7.25);
    EXPECT_DOUBLE_EQ(t.realtimeSinceStartup(), 7.25);
}

}  // namespace
