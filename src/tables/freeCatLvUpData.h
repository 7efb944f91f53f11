// Chance that a bought cat arrives upgraded, by distance below the top cat.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

struct freeCatLvUpData : Tid {
    int32_t LevelDifference = 0;
    int32_t Probability = 0;
    int32_t UpgradeLv = 0;
};
ENGINE_JSON_FIELDS_DERIVED(freeCatLvUpData, Tid, LevelDifference, Probability, UpgradeLv)
