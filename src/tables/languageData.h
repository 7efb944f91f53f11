// One text by id, in the table of the current language.
#pragma once

#include <string>

#include "src/tables/Tid.h"

struct languageData : Tid {
    std::string txt;
};
ENGINE_JSON_FIELDS_DERIVED(languageData, Tid, txt)
