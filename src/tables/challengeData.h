// An endless-challenge stage: which maps it draws from, how many, and its reward.
#pragma once

#include <cstdint>

#include "src/tables/Tid.h"

// Two Min/Max pairs, each a type of its own, sit inside a flat row of counts and a reward.
struct challengeData : Tid {
    struct Currentmapid {
        int32_t Min = 0;
        int32_t Max = 0;
    };
    struct Randommapid {
        int32_t Min = 0;
        int32_t Max = 0;
    };
    Currentmapid CurrentMapId;
    Randommapid RandomMapId;
    int32_t MapNumber = 0;
    int32_t RewardDiamond = 0;
    int32_t NumberOfChallenges = 0;
};
// The nested types are listed before the row, whose own list names members of these types.
ENGINE_JSON_FIELDS(challengeData::Currentmapid, Min, Max)
ENGINE_JSON_FIELDS(challengeData::Randommapid, Min, Max)
ENGINE_JSON_FIELDS_DERIVED(challengeData, Tid, CurrentMapId, RandomMapId, MapNumber, RewardDiamond,
                           NumberOfChallenges)
