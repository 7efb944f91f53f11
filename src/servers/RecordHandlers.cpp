// Replies and pushes that carry the player's records: main record, save time, tasks, run
// progress, offline revenue and the server's configuration.
#include <vector>

#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "src/base/BigGold.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/player/TaskProgress.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/RecordShapes.h"
#include "src/servers/ServerUiHooks.h"

void BaseInfo::Execute(JsonData* data) {
    Player::PlayerData fresh = cats::servers::readAllInfo((*data)["allInfo"]);
    GameManager::Records().setPlayerData(std::move(fresh));
    // The cache is written before the redraw, so the stored copy already matches the record the
    // board is rebuilt from.
    JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
    GameHooks& hooks = GameHooks::instance();
    if (hooks.mainScreenExists() && hooks.rebuildBoard) hooks.rebuildBoard();
    hooks.countersChanged.invoke();
}

void SaveInfo::Execute(JsonData* data) {
    // Takes just the time from the reply; the rest of the local record stays, though the whole
    // record is cached again.
    GameManager::PlayerData().SaveTime = (*data)["SaveTime"].toLong();
    JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
}

void TaskInfo::Execute(JsonData* data) {
    JsonData& list = (*data)["AchievementTaskList"];
    std::vector<Player::missionAndAchievement> listed;
    // A list of type None counts as zero entries, so Build still runs, with an empty list.
    const int n = list.Type() == JsonType::None ? 0 : list.Count();
    for (int i = 0; i < n; ++i) listed.push_back(cats::servers::readTask(list[i]));
    Player::TaskProgress::Build(std::move(listed));
}

void UpdateTask::Execute(JsonData*) {}

void OfflineProfit::Execute(JsonData* data) {
    auto& profit = GameManager::OfflineProfit();
    profit.m_AllGold = (*data)["allgold"].ToString();
    profit.m_CheckTime = (*data)["checktime"].toLong();
    const auto& hooks = ServerUiHooks::instance();
    // One branch handles the gold: either the panel opens and grants it, or it is added here. With
    // guide at 1 and the panel present, a time of 301 opens the panel while 300 credits directly.
    // The sign test is needed because text such as "-5" must not reach AddGold.
    if (GameManager::PlayerData().guide == 1 && profit.m_CheckTime >= 301 &&
        hooks.openOfflineRevenuePanel) {
        hooks.openOfflineRevenuePanel();
    } else if (BigGold::isDecimal(profit.m_AllGold) && profit.m_AllGold[0] != '-') {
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
    // Unlike BaseInfo, this writes straight into the live map record, and the cache is saved once
    // every field has been read.
    cats::servers::readParkour((*data)["playInfo"]["parkour"], GameManager::PlayMapInfoData());
    JsonHelper::Save(CacheKey::PlayerMapInfo, GameManager::PlayMapInfoData());
}

void PlayInfoUpdate::Execute(JsonData*) {}

void GameConfig::Execute(JsonData* data) {
    (void)(*data)["gameConfig"];
}
