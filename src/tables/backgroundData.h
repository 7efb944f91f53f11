// A cat-run backdrop and its drifting decoration.
#pragma once

#include <string>

#include "src/tables/Tid.h"

// Row data with two strings and two transparency limits, each bound to JSON under its own name,
// plus the ID from Tid.
struct backgroundData : Tid {
    std::string BGColour;
    std::string BGDecorate;
    float BGDecorateMaxTransparency = 0;
    float BGDecorateMinTransparency = 0;
};
ENGINE_JSON_FIELDS_DERIVED(backgroundData, Tid, BGColour, BGDecorate, BGDecorateMaxTransparency,
                           BGDecorateMinTransparency)
