// Tests engine/time/Clock.h: calendar conversion in fixed and system zones, the manual clock.
#include "engine/time/Clock.h"

#include <gtest/gtest.h>

namespace {

using engine::LocalDateTime;
using engine::ManualClock;
using engine::TimeZone;

// A moment in Unix seconds, a zone offset in seconds east of UTC, and the local fields they must
// give. Weekdays count from 0 for Sunday, so 1970-01-01, a Thursday, has 4.
struct CivilCase {
    int64_t unix;
    int offset;
    int year, month, day, hour, minute, weekday;
};

TEST(ClockTest, FixedZoneCalendarDates) {
    const CivilCase cases[] = {
        {0, 0, 1970, 1, 1, 0, 0, 4},
        {-1, 0, 1969, 12, 31, 23, 59, 3},
        {951782400, 0, 2000, 2, 29, 0, 0, 2},          // leap day
        {1704067199, 8 * 3600, 2024, 1, 1, 7, 59, 1},  // UTC new year's eve, already Monday in +8
        {1704038400, 8 * 3600, 2024, 1, 1, 0, 0, 1},   // local midnight in +8
        {1704038399, 8 * 3600, 2023, 12, 31, 23, 59, 0},
        {1709222400, -5 * 3600, 2024, 2, 29, 11, 0, 4},  // month end west of UTC
    };
    for (const auto& c : cases) {
        LocalDateTime t = TimeZone::fixed(c.offset).toLocal(c.unix);
        EXPECT_EQ(t.year, c.year) << c.unix;
        EXPECT_EQ(t.month, c.month) << c.unix;
        EXPECT_EQ(t.day, c.day) << c.unix;
        EXPECT_EQ(t.hour, c.hour) << c.unix;
        EXPECT_EQ(t.minute, c.minute) << c.unix;
        EXPECT_EQ(t.weekday, c.weekday) << c.unix;
        // The seconds cancel out, so this asks for an exact round trip, also for rows such as -1
        // whose second is 59 and is not in the table.
        EXPECT_EQ(TimeZone::fixed(c.offset).fromLocal(t) - t.second, c.unix - t.second);
    }
}

TEST(ClockTest, ManualClockMovesOnlyWhenTold) {
    ManualClock clock(1'000'500);
    clock.setZone(TimeZone::fixed(3600));
    // The half second is dropped here but still counts in the next sum: 1'000'500 + 2500 =
    // 1'003'000.
    EXPECT_EQ(clock.unixSeconds(), 1000);
    clock.advanceSeconds(2.5);
    EXPECT_EQ(clock.nowMs(), 1'003'000);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 2.5);
    // Setting the wall time back (a changed device clock) leaves monotonic time alone.
    clock.setNowMs(0);
    // The wall time is the epoch, so the hour comes from the +3600 s zone alone.
    EXPECT_EQ(clock.localNow().hour, 1);
    EXPECT_DOUBLE_EQ(clock.monotonicSeconds(), 2.5);
    // Negative milliseconds round down to the previous second.
    clock.setNowMs(-1);
    EXPECT_EQ(clock.unixSeconds(), -1);
}

TEST(ClockTest, ManualWallTimeKeepsUpWithFramesOfAnyLength) {
    struct Case {
        float dt;
        int frames;
        int64_t ms;
    };
    // Rounding each frame alone would drift: 1/60 s taken as 17 ms gives 1020 after 60 frames, and
    // 0.4 ms taken as 0 never moves. 0.29f lies a hair below 0.29, so truncating would give 289.
    for (const Case c : {Case{1.0f / 60, 60, 1000}, Case{1.0f / 60, 600, 10'000},
                         Case{0.29f, 1, 290}, Case{0.1f, 30, 3000}, Case{0.0004f, 5, 2}}) {
        ManualClock clock(0);
        for (int i = 0; i < c.frames; ++i) clock.advanceSeconds(c.dt);
        EXPECT_EQ(clock.nowMs(), c.ms) << c.dt << " x" << c.frames;
        EXPECT_NEAR(clock.monotonicSeconds() * 1000, static_cast<double>(clock.nowMs()), 1.0)
            << c.dt << " x" << c.frames;
    }
}

TEST(ClockTest, ProcessClockCanBeReplaced) {
    ManualClock manual(42'000);
    engine::setClock(&manual);
    EXPECT_EQ(engine::clock().unixSeconds(), 42);
    // The manual clock is a local of this test, so it must be unset before the test returns.
    engine::setClock(nullptr);
    EXPECT_GT(engine::clock().unixSeconds(), 1'600'000'000);
}

}  // namespace
