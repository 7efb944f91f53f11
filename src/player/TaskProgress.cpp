/*
 * Tracks how far the player is with each task and decides when its reward can be received. A list
 * from the server or one already in the records is first completed from the table, because the
 * later steps only move entries that exist and add none. Both step functions hand a filter and a
 * goal to advance(), which changes the entries of the current records in place and then stores the
 * list.
 */
#include "src/player/TaskProgress.h"

#include <unordered_set>

#include "src/player/JsonHelper.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/missionAndAchievementData.h"

namespace Player {
namespace {

using State = MissionAndAchievementState;

// Null covers both a table that is not loaded and an id it has no row for.
const missionAndAchievementData* taskRow(int32_t id) {
    const auto* table = TableWrapper<missionAndAchievementData>::Instance;
    return table ? table->GetData(id) : nullptr;
}

missionAndAchievement fresh(const missionAndAchievementData& row) {
    missionAndAchievement m;
    m.ID = row.ID;
    m.AccomplishNumber = 0;
    m.State = static_cast<int32_t>(State::UnReceived);
    m.Type = row.Type;
    return m;
}

// The state follows from the count alone: with a goal of 3 the third step gives CanReceive, and a
// fourth leaves both as they are. An entry already received must not come here, since its state
// would be overwritten.
void step(missionAndAchievement& m, int32_t goal) {
    if (m.AccomplishNumber < goal) ++m.AccomplishNumber;
    m.State =
        static_cast<int32_t>(m.AccomplishNumber < goal ? State::UnReceived : State::CanReceive);
}

// The common pass: entries of one kind, in list order. A missing row ends the pass unstored,
// keeping what it already counted in memory.
template <class Match, class Goal>
void advance(enumTaskType type, Match matches, Goal goalOf) {
    auto& tasks = PlayerRecords::instance().MissionAndAchievement();
    for (auto& m : tasks.missionAndAchievementList) {
        if (m.Type != static_cast<int32_t>(type)) continue;
        const missionAndAchievementData* row = taskRow(m.ID);
        if (!row) return;
        if (!matches(*row) || m.State == static_cast<int32_t>(State::AlreadyReceive)) continue;
        step(m, goalOf(*row));
    }
    JsonHelper::Save(CacheKey::MissionAndAchievement, tasks);
}

// Rows of the table the list has no entry for, fresh, in table order.
void addMissingRows(std::vector<missionAndAchievement>& list) {
    const auto* table = TableWrapper<missionAndAchievementData>::Instance;
    if (!table) return;
    std::unordered_set<int32_t> present;
    for (const auto& m : list) present.insert(m.ID);
    for (const auto& [id, row] : table->GetDictionary()) {
        // Compares the row's own ID, not the dictionary key.
        if (!present.count(row.ID)) list.push_back(fresh(row));
    }
}

}  // namespace

void TaskProgress::buildFromServer(const engine::json::Document& list) {
    Build(engine::json::fromDocument<std::vector<missionAndAchievement>>(list));
}

void TaskProgress::Build(std::vector<missionAndAchievement> server) {
    MissionAndAchievement built;
    built.missionAndAchievementList = std::move(server);
    addMissingRows(built.missionAndAchievementList);
    auto& records = PlayerRecords::instance();
    records.setMissionAndAchievement(std::move(built));
    // Saved through the records, as `built` has been moved from.
    JsonHelper::Save(CacheKey::MissionAndAchievement, records.MissionAndAchievement());
}

void TaskProgress::completeFromTable() {
    auto& tasks = PlayerRecords::instance().MissionAndAchievement();
    // Entries are only appended, so a changed size is enough to tell that something needs storing.
    const size_t before = tasks.missionAndAchievementList.size();
    addMissingRows(tasks.missionAndAchievementList);
    if (tasks.missionAndAchievementList.size() != before)
        JsonHelper::Save(CacheKey::MissionAndAchievement, tasks);
}

void TaskProgress::SetTaskState(int32_t TargetType) {
    advance(
        enumTaskType::Mission,
        [&](const missionAndAchievementData& row) { return row.SubType == TargetType; },
        [&](const missionAndAchievementData& row) {
            // Any kind other than ADTarget takes the merge goal.
            return TargetType == static_cast<int32_t>(enumTaskSubType::ADTarget)
                       ? row.Condition.ADTarget
                       : row.Condition.DailyMergeTarget;
        });
}

void TaskProgress::SetAchievementState(int32_t TotalMergeLv) {
    advance(
        enumTaskType::Achievement,
        [&](const missionAndAchievementData& row) {
            // A row with Lv 5 and Count 10 needs ten calls with 5 before it can be received.
            return row.Condition.TotalMerge.Lv == TotalMergeLv;
        },
        [](const missionAndAchievementData& row) { return row.Condition.TotalMerge.Count; });
}

}  // namespace Player
