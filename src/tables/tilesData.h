// A tile of a terrain segment and its pictures.
#pragma once

#include <string>
#include <vector>

#include "src/tables/Tid.h"

struct tilesData : Tid {
    std::string Description;
    std::string Code;
    float Difficulty = 0;
    std::vector<std::string> ResPath;
};
ENGINE_JSON_FIELDS_DERIVED(tilesData, Tid, Description, Code, Difficulty, ResPath)
