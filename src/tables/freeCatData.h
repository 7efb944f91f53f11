// Free-box cat levels by weight, one row per top cat level of the player.
// MinValue/MaxValue are scratch ranges rewritten before every draw.
#pragma once

#include <cstdint>
#include <vector>

#include "src/tables/Tid.h"

struct freeCatData : Tid {
    struct randoms {
        int32_t RandLv = 0;
        int32_t RandWeight = 0;
        int32_t MinValue = 0;
        int32_t MaxValue = 0;
    };
    int32_t Lv = 0;
    std::vector<randoms> Randoms;
};
ENGINE_JSON_FIELDS(freeCatData::randoms, RandLv, RandWeight, MinValue, MaxValue)
ENGINE_JSON_FIELDS_DERIVED(freeCatData, Tid, Lv, Randoms)
