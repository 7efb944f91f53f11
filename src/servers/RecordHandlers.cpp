// Replies and pushes that carry the player's records: main record, save time, tasks, run
// progress, offline revenue and the server's configuration.
#include <unordered_set>

#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "src/core/BigGold.h"
#include "src/core/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/RecordShapes.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/missionAndAchievementData.h"

void BaseInfo::Execute(JsonData* data) {
    // The record is read in full before anything is replaced, so a raise in the reader comes
    // before SetPlayerData and the cache write.
    Player::PlayerData fresh = servers::ReadAllInfo((*data)["allInfo"]);
    GameManager::Records().SetPlayerData(std::move(fresh));
    JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
    GameHooks& hooks = GameHooks::instance();
    // The rebuild needs both a main screen and a set hook; countersChanged is invoked in either
    // case.
    if (hooks.mainScreenExists() && hooks.rebuildBoard) hooks.rebuildBoard();
    hooks.countersChanged.invoke();
}

void SaveInfo::Execute(JsonData* data) {
    // Only the time is taken from the reply; the rest of the local record is saved as it stands.
    GameManager::PlayerData().SaveTime = (*data)["SaveTime"].ToLong();
    JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
}

// Builds the list anew: first the tasks the server sent, in its order, then an entry without
// progress for each table row it left out. If the table yields 1, 2, 3 and the reply lists only 2,
// the result is 2, 1, 3.
void TaskInfo::Execute(JsonData* data) {
    JsonData& list = (*data)["AchievementTaskList"];
    Player::MissionAndAchievement fresh;
    auto& out = fresh.missionAndAchievementList;
    std::unordered_set<int32_t> listed;
    // Count is asked only of a value that has a type; None counts as an empty list, and then the
    // entries all come from the table.
    const int n = list.Type() == JsonType::None ? 0 : list.Count();
    for (int i = 0; i < n; ++i) {
        out.push_back(servers::ReadTask(list[i]));
        listed.insert(out.back().ID);
    }
    if (auto* table = TableWrapper<missionAndAchievementData>::Instance) {
        for (const auto& [id, row] : table->GetDictionary()) {
            if (listed.count(row.ID)) continue;
            Player::missionAndAchievement t;
            t.ID = row.ID;
            t.AccomplishNumber = 0;
            t.State = static_cast<int32_t>(Player::MissionAndAchievementState::UnReceived);
            t.Type = row.Type;
            out.push_back(t);
        }
    }
    // The cache is written from the installed record, because `fresh` has been moved from by then.
    GameManager::Records().SetMissionAndAchievement(std::move(fresh));
    JsonHelper::Save(CacheKey::MissionAndAchievement, GameManager::MissionAndAchievement());
}

void UpdateTask::Execute(JsonData*) {}

void OfflineProfit::Execute(JsonData* data) {
    auto& profit = GameManager::OfflineProfit();
    profit.m_AllGold = (*data)["allgold"].ToString();
    profit.m_CheckTime = (*data)["checktime"].ToLong();
    const auto& hooks = ServerUiHooks::instance();
    // With guide at 1 the panel takes over from 301 upward; a time of 300 falls to the next branch
    // and is credited at once.
    if (GameManager::PlayerData().guide == 1 && profit.m_CheckTime >= 301 &&
        hooks.openOfflineRevenuePanel) {
        hooks.openOfflineRevenuePanel();
    } else if (BigGold::isDecimal(profit.m_AllGold) && profit.m_AllGold[0] != '-') {
        // Reached only with decimal text that has no leading minus, so this branch cannot take
        // gold away.
        Global::AddGold(profit.m_AllGold);
    } else {
        engine::Log::errorf("offline profit refused: \"{}\" is not a whole amount of gold",
                            profit.m_AllGold);
    }
    // The counter starts again from here: the time just paid for is not paid twice.
    auto& offline = GameManager::OfflineProfitData();
    offline.m_CatList.clear();
    offline.m_Time = 0;
    JsonHelper::Save(CacheKey::OfflineProfitInfo, offline);
}

void PlayerInfo::Execute(JsonData* data) {
    // Reads into the live record rather than a fresh one, which is what lets an empty map list
    // keep the local maps.
    servers::ReadParkour((*data)["playInfo"]["parkour"], GameManager::PlayMapInfoData());
    JsonHelper::Save(CacheKey::PlayerMapInfo, GameManager::PlayMapInfoData());
}

void PlayInfoUpdate::Execute(JsonData*) {}

void GameConfig::Execute(JsonData* data) {
    (void)(*data)["gameConfig"];
}
