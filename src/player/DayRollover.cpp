/*
 * Decides whether the local calendar day has moved past a stored stamp and, if so, resets the
 * daily values, moves the stamp and saves the records. Missions and challenges each have a stamp
 * of their own, so either check can run without the other. The caller passes in the time; only the
 * zone comes from the engine clock.
 */
#include "src/player/DayRollover.h"

#include <cstdlib>

#include "src/base/GameHooks.h"
#include "src/player/JsonHelper.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/GameConfigData.h"

namespace Player {
namespace {

// Days since 1970-01-01 of the local date: the zone's offset at that instant, then whole days
// counted down (times before 1970 included).
int64_t localDayNumber(int64_t unixSeconds) {
    const int64_t local = unixSeconds + engine::clock().zone().offsetAt(unixSeconds);
    // Plain division rounds towards zero and would put the seconds just before 1970 on day 0. Here
    // -1 gives -(86400 / 86400) = -1, and -86401 gives -2.
    return local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
}

bool dayChangedSince(int64_t now, int64_t stamp) {
    // diffDays drops the sign, so without this test a clock one day behind the stamp would count
    // as a change.
    if (now < stamp) return false;
    return DayRollover::diffDays(now, stamp) > 0;
}

}  // namespace

int32_t DayRollover::diffDays(int64_t time1, int64_t time2) {
    return static_cast<int32_t>(std::llabs(localDayNumber(time1) - localDayNumber(time2)));
}

void DayRollover::ResetTaskState() {
    auto& tasks = PlayerRecords::instance().MissionAndAchievement();
    for (auto& t : tasks.missionAndAchievementList) {
        if (t.Type == static_cast<int32_t>(enumTaskType::Mission)) {
            t.AccomplishNumber = 0;
            t.State = static_cast<int32_t>(MissionAndAchievementState::UnReceived);
        }
    }
    JsonHelper::Save(CacheKey::MissionAndAchievement, tasks);
}

bool DayRollover::CheckDiffDay(int64_t now) {
    auto& player = PlayerRecords::instance().PlayerData();
    // A new record has stamp 0, so its first check normally resets.
    if (!dayChangedSince(now, player.taskrftime)) return false;
    ResetTaskState();
    player.taskrftime = now;
    JsonHelper::Save(CacheKey::PlayerData, player);
    return true;
}

bool DayRollover::PlayInfoRelivetime(int64_t now) {
    auto& records = PlayerRecords::instance();
    auto& map = records.PlayMapInfoData();
    if (!dayChangedSince(now, map.m_Relivetime)) return false;
    map.challengeNumber = GameConfigData::challengeNumber;
    map.alreadychallenged = false;
    map.IschallengeRelive = 0;
    map.m_Relivetime = now;
    JsonHelper::Save(CacheKey::PlayerData, records.PlayerData());
    JsonHelper::Save(CacheKey::PlayerMapInfo, map);
    const GameHooks& hooks = GameHooks::instance();
    // Runs after the new values are set and stored, so the refreshed line can show them.
    if (hooks.mainScreenExists() && hooks.refreshChallengeLine) hooks.refreshChallengeLine();
    return true;
}

void DayRollover::ResetCatBoxShowTime() {
    for (auto& c : PlayerRecords::instance().PlayerData().CatAllDataList) {
        if (c.IsBox) c.IsSetfreeRoleBoxShowTime = false;
    }
}

// Removes stored texts only. Records already in memory stay, and a later Save of one writes its
// key again.
void DayRollover::resetLocalProgress() {
    for (std::string_view key :
         {CacheKey::PlayerData, CacheKey::PlayerInfoData, CacheKey::SignInListData,
          CacheKey::MissionAndAchievement, CacheKey::Shop, CacheKey::PlayerMapInfo}) {
        JsonHelper::Delete(key);
    }
}

}  // namespace Player
