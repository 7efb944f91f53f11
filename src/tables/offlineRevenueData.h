// Offline earning bands; loaded, not read by the game.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

struct offlineRevenueData : Tid {
    int32_t StartTime = 0;
    int32_t EndTime = 0;
    float Modulus = 0;
};
ENGINE_JSON_FIELDS_DERIVED(offlineRevenueData, Tid, StartTime, EndTime, Modulus)
