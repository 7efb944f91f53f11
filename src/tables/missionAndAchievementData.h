// Daily missions (Type 1) and achievements (Type 2) with their targets and rewards.
#pragma once

#include <cstdint>
#include <string>

#include "src/tables/Tid.h"

// Both enums are kept as plain int32_t in the row, and each value of the subtype enum has a
// matching slot in the nested condition, which holds the targets.
enum class enumTaskType : int32_t { Mission = 1, Achievement = 2 };
enum class enumTaskSubType : int32_t { DailyMergeTarget = 1, ADTarget = 2, TotalMerge = 3 };

struct missionAndAchievementData : Tid {
    struct condition {
        struct Totalmerge {
            int32_t Lv = 0;  // the cat level whose creations count
            int32_t Count = 0;
        };
        int32_t DailyMergeTarget = 0;
        int32_t ADTarget = 0;
        // Needs two numbers, a level and a count, where the other targets take one.
        Totalmerge TotalMerge;
    };

    int32_t Type = 0;     // enumTaskType
    int32_t SubType = 0;  // enumTaskSubType
    std::string Icon;
    int32_t Name = 0;
    int32_t Description = 0;
    condition Condition;
    int32_t Gold = 0;
    int32_t Diamond = 0;
};
// Innermost type first: Totalmerge, then the condition that holds it, then the row that holds the
// condition.
ENGINE_JSON_FIELDS(missionAndAchievementData::condition::Totalmerge, Lv, Count)
ENGINE_JSON_FIELDS(missionAndAchievementData::condition, DailyMergeTarget, ADTarget, TotalMerge)
ENGINE_JSON_FIELDS_DERIVED(missionAndAchievementData, Tid, Type, SubType, Icon, Name, Description,
                           Condition, Gold, Diamond)
