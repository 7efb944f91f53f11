/*
 * Connects the game's generic hooks and connection factories to the real server classes.
 * Installing stores the launch address and fills in the hooks; from then on a hook call builds its
 * JSON message from the current records and passes it to the live game connection. The launch
 * functions look up the live launch connection at each call instead of holding on to it, so they
 * also work after the game manager was rebuilt. Uninstalling empties the factories, the hooks and
 * the stored address.
 */
#include "src/servers/ServerInstall.h"

#include "engine/time/Clock.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/ServerLinks.h"
#include "src/platform/SDK.h"
#include "src/servers/LaunchManager.h"
#include "src/servers/NetGameManager.h"
#include "src/servers/RecordShapes.h"

namespace cats::servers {

namespace {

// Kept in a function-local static, so it is built on first use and does not depend on the
// initialization order of other files.
std::optional<gameconfig>& LaunchAddress() {
    static std::optional<gameconfig> address;
    return address;
}

void Send(GAME_MSG_ID id, JsonPtr msg) {
    // Without a live game connection the message is dropped, not queued; callers get no sign of
    // it.
    if (NetGameManager* net = NetGameManager::live()) net->sendmsg(id, std::move(msg));
}

void SendPlayInfo() {
    JsonPtr info = JsonData::Create();
    info->Set("parkour", writeParkour(GameManager::PlayMapInfoData()));
    JsonPtr msg = JsonData::Create();
    msg->Set("playInfo", std::move(info));
    Send(GAME_MSG_ID::PLAYINFOUPDATE, std::move(msg));
}

void SendTaskList() {
    JsonPtr list = JsonData::Create();
    list->setType(JsonType::Array);
    for (const auto& t : GameManager::MissionAndAchievement().missionAndAchievementList)
        list->Add(writeTask(t));
    JsonPtr msg = JsonData::Create();
    msg->Set("AchievementTaskList", std::move(list));
    Send(GAME_MSG_ID::UPDATETASK, std::move(msg));
}

void SendSaveInfo() {
    JsonPtr msg = JsonData::Create();
    // Building the message also moves the local SaveTime to now, even if Send then finds no
    // connection.
    msg->Set("allInfo", writeAllInfo(GameManager::PlayerData(), engine::clock().unixSeconds()));
    Send(GAME_MSG_ID::SAVEINFO, std::move(msg));
}

void SendOfflineProfit(int32_t catid, const std::vector<int32_t>& catlist, int64_t time) {
    JsonPtr msg = JsonData::Create();
    msg->Set("catid", catid);
    JsonPtr cats = JsonData::Create();
    cats->setType(JsonType::Array);
    for (int32_t c : catlist) cats->Add(c);
    msg->Set("catlist", std::move(cats));
    msg->Set("time", time);
    Send(GAME_MSG_ID::OFFLINEPROFIT, std::move(msg));
}

}  // namespace

void installServerLinks(const NetConfig& config) {
    SDK::create();
    LaunchAddress() = config.launch;
    // An unset endpoint leaves the present one alone.
    if (config.stat) VemoStat::setEndpoint(config.stat);
    auto& links = ServerLinks::instance();
    links.makeGameConnection = [] { return std::make_unique<NetGameManager>(); };
    links.makeLaunchConnection = [] { return std::make_unique<LaunchConnection>(); };
    auto& hooks = GameHooks::instance();
    hooks.sendPlayInfo = SendPlayInfo;
    hooks.sendTaskList = SendTaskList;
    hooks.sendSaveInfo = SendSaveInfo;
    hooks.sendOfflineProfit = SendOfflineProfit;
}

void uninstallServerLinks() {
    // Assigning a default object clears both factories at once. The SDK and the statistics
    // endpoint stay as they were set.
    ServerLinks::instance() = ServerLinks{};
    auto& hooks = GameHooks::instance();
    hooks.sendPlayInfo = nullptr;
    hooks.sendTaskList = nullptr;
    hooks.sendSaveInfo = nullptr;
    hooks.sendOfflineProfit = nullptr;
    LaunchAddress().reset();
}

bool StartLaunch() {
    GameManager* gm = GameManager::Manager();
    LaunchConnection* launch = LaunchConnection::live();
    if (!gm || !launch) return false;
    // An address already in the game data wins over the configured one. This has to come before
    // the launch starts, so that the step finds the address in place.
    if (LaunchAddress() && !gm->GameData().m_gconfig) gm->GameData().m_gconfig = LaunchAddress();
    return launch->StartLaunch();
}

bool launchFinished() {
    LaunchConnection* launch = LaunchConnection::live();
    return launch && launch->launchFinished();
}

void reportLogin() {
    VemoStat::StatLogin();
}

}  // namespace cats::servers
