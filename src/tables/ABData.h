// Content bundle list entry; loaded with the first tables, not read by the game.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

struct ABData : Tid {
    std::string AB;
    int16_t Type = 0;
};
ENGINE_JSON_FIELDS_DERIVED(ABData, Tid, AB, Type)
