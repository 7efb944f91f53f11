// The bonus a cat gives while it is worshipped.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

struct worshipData : Tid {
    int32_t CatID = 0;
    int32_t Type = 0;
    int32_t Description = 0;
    int32_t Value = 0;
};
ENGINE_JSON_FIELDS_DERIVED(worshipData, Tid, CatID, Type, Description, Value)
