// Box models; the row id is the box type.
#pragma once

#include <string>

#include "src/tables/Tid.h"

struct boxData : Tid {
    std::string FallModel;
    std::string IdleModel;
};
ENGINE_JSON_FIELDS_DERIVED(boxData, Tid, FallModel, IdleModel)
