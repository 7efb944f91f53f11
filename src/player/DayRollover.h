// The day change: daily missions and the daily challenge counters start again once the local
// calendar day (in engine::clock()'s zone) differs from the day of the last reset. A stamp later
// than now means the clock was set back; nothing resets until the clock passes it again, so
// turning the clock back and forth cannot buy extra days.
#pragma once

#include <cstdint>

#include "engine/time/Clock.h"

namespace Player {

class DayRollover {
public:
    // Calendar days between the local dates of two Unix times, without sign.
    static int32_t diffDays(int64_t time1, int64_t time2);
    // Resets the daily missions when the day changed; true when it did.
    static bool CheckDiffDay(int64_t now);
    // Resets the challenge tries of the day when the day changed; true when it did.
    static bool PlayInfoRelivetime(int64_t now);
    // Daily missions back to 0 and in progress; achievements untouched.
    static void ResetTaskState();
    // After a restart every closed box counts down again (stored with the next main record).
    static void ResetCatBoxShowTime();
    // Deletes the local progress; the offline counter and the settings stay.
    static void resetLocalProgress();
};

}  // namespace Player
