// Template path of a panel; the row id is the panel kind.
#pragma once

#include <string>

#include "src/tables/Tid.h"

struct UIFormData : Tid {
    std::string Name;
    std::string Path;
};
ENGINE_JSON_FIELDS_DERIVED(UIFormData, Tid, Name, Path)
