// A word refused in player names.
#pragma once

#include <string>

#include "src/tables/Tid.h"

struct filterWordData : Tid {
    std::string Text;
};
ENGINE_JSON_FIELDS_DERIVED(filterWordData, Tid, Text)
