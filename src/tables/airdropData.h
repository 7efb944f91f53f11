// UFO airdrop rewards by weight. MinValue/MaxValue are scratch ranges rewritten before each draw.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

enum class AirdropType : int32_t { FourCat = 0, Gold = 1 };

struct airdropData : Tid {
    int32_t type = 0;  // AirdropType
    int32_t weight = 0;
    int32_t description = 0;
    int32_t priceDiamond = 0;
    int32_t MinValue = 0;
    int32_t MaxValue = 0;
};
ENGINE_JSON_FIELDS_DERIVED(airdropData, Tid, type, weight, description, priceDiamond, MinValue,
                           MaxValue)
