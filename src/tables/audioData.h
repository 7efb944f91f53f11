// Sound list; loaded, not read by the game.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

struct audioData : Tid {
    int32_t Type = 0;
    std::string Description;
    std::string Path;
};
ENGINE_JSON_FIELDS_DERIVED(audioData, Tid, Type, Description, Path)
