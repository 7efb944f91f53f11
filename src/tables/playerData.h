// One player level (id = level): experience to leave it, open board cells, level-up rewards.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

struct playerData : Tid {
    int32_t Lv = 0;
    int32_t NextLvExp = 0;  // -1 on the last level
    int32_t SpaceNum = 0;
    int64_t RewardGold = 0;
    int32_t RewardDiamond = 0;
};
ENGINE_JSON_FIELDS_DERIVED(playerData, Tid, Lv, NextLvExp, SpaceNum, RewardGold, RewardDiamond)
