// A notice: its date, and title and content as ids into the notice text table.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

struct announcementConfigData : Tid {
    int32_t Year = 0;
    int32_t Month = 0;
    int32_t Day = 0;
    int32_t Title = 0;
    int32_t Content = 0;
    std::string Background;
};
ENGINE_JSON_FIELDS_DERIVED(announcementConfigData, Tid, Year, Month, Day, Title, Content,
                           Background)
