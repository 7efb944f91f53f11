// One cat-run map level: backdrop, rewards, layout and its terrain segments in path order.
#pragma once

#include <cstdint>
#include <vector>

#include "src/tables/Tid.h"

struct mapsData : Tid {
    int32_t BackGround = 0;
    int32_t RewardGold = 0;
    int32_t RewardDiamond = 0;
    int32_t Direction = 0;
    int32_t Width = 0;
    float Scale = 0;
    bool IsRotate = false;
    float Speed = 0;
    std::vector<int32_t> Terrain;
};
ENGINE_JSON_FIELDS_DERIVED(mapsData, Tid, BackGround, RewardGold, RewardDiamond, Direction, Width,
                           Scale, IsRotate, Speed, Terrain)
