// Progress of the daily missions and the achievements: one entry per task row, built from the
// server's copy and completed from the table, advanced by merges and box openings.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/json/Json.h"
#include "src/player/PlayerData.h"

namespace Player {

class TaskProgress {
public:
    // From the server's "AchievementTaskList" (an array of entries with "ID", "AccomplishNumber",
    // "State", "Type"). An empty list starts every task fresh; rows the server lacks are added
    // fresh and entries without a row are kept. Throws engine::JsonError on a malformed list
    // before anything changes.
    static void buildFromServer(const engine::json::Document& achievementTaskList);
    // The same from entries already read (the TASKINFO push).
    static void Build(std::vector<missionAndAchievement> server);
    // Adds a fresh entry for every task row the list lacks (a first start without the server, a
    // table that gained rows), so progress counts from the first merge. Stores when it added.
    static void completeFromTable();
    // One step for the daily missions of a goal kind (1 merges, 2 adverts).
    static void SetTaskState(int32_t TargetType);
    // One step for the achievements that count cats of this level.
    static void SetAchievementState(int32_t TotalMergeLv);
};

}  // namespace Player
