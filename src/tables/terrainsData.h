// A terrain segment of a run map: its tiles in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/tables/Tid.h"

struct terrainsData : Tid {
    std::string Code;
    float Difficulty = 0;
    std::string Description;
    std::vector<int32_t> TileGroup;
};
ENGINE_JSON_FIELDS_DERIVED(terrainsData, Tid, Code, Difficulty, Description, TileGroup)
