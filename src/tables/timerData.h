// Time props: skip Time seconds of income for diamonds.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

struct timerData : Tid {
    int32_t Name = 0;
    int32_t Description = 0;
    int32_t PriceDiamond = 0;
    std::string Icon;
    int32_t Time = 0;
};
ENGINE_JSON_FIELDS_DERIVED(timerData, Tid, Name, Description, PriceDiamond, Icon, Time)
