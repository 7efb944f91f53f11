// Shop privilege cards: Type 1 adds Value percent income, Type 2 takes Value percent off prices.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

struct functionCardData : Tid {
    int32_t Lv = 0;  // rank within its type
    int32_t Name = 0;
    int32_t Description = 0;
    std::string Icon;
    int32_t Type = 0;
    int32_t Value = 0;
    int64_t PriceGold = 0;
};
ENGINE_JSON_FIELDS_DERIVED(functionCardData, Tid, Lv, Name, Description, Icon, Type, Value,
                           PriceGold)
