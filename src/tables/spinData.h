// A slice of the spin wheel.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

struct spinData : Tid {
    int32_t Description = 0;
    int32_t RewardCount = 0;
    std::string Icon;
    int32_t Weight = 0;
};
ENGINE_JSON_FIELDS_DERIVED(spinData, Tid, Description, RewardCount, Icon, Weight)
