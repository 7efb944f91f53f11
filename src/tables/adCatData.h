// Advert cat levels by weight; loaded, not read by the game.
#pragma once

#include <cstdint>
#include <vector>

#include "src/tables/Tid.h"

struct adCatData : Tid {
    struct randoms {
        int32_t RandLv = 0;
        int32_t RandWeight = 0;
    };
    int32_t Lv = 0;
    std::vector<randoms> Randoms;
};
ENGINE_JSON_FIELDS(adCatData::randoms, RandLv, RandWeight)
ENGINE_JSON_FIELDS_DERIVED(adCatData, Tid, Lv, Randoms)
