// Sign-in reward; the row id is the day of the sign-in cycle.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

struct dailyCheckInData : Tid {
    int32_t RewardDiamond = 0;
};
ENGINE_JSON_FIELDS_DERIVED(dailyCheckInData, Tid, RewardDiamond)
