// The base of every design-table row: the row's key.
#pragma once

#include <cstdint>

#include "engine/json/Serializer.h"

struct Tid {
    int32_t ID = 0;
};
ENGINE_JSON_FIELDS(Tid, ID)
