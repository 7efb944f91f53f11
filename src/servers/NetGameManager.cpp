/*
 * Keeps the player connected to the game server: it asks to enter, sends or queues messages, and
 * goes back in after a drop. connectGame arms the first entry and tick sends the requests, until
 * the reply's handler calls enterGameSuccess or a drop does so because a local record exists.
 * After that, sendmsg and tick share m_sendEnter, so neither asks again while a request is open; a
 * drop clears it. While m_waiting is set, sendmsg takes nothing more.
 */
#include "src/servers/NetGameManager.h"

#include <algorithm>

#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/platform/SDK.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/RecordShapes.h"
#include "src/ui/NetWait.h"
#include "src/ui/SysDialog.h"

namespace {

int64_t NowMs() {
    return engine::clock().nowMs();
}

// Each of these carries a whole record, so a newer one makes an older one still waiting
// in the queue worthless.
bool CarriesWholeRecord(uint16_t id) {
    return id == static_cast<uint16_t>(GAME_MSG_ID::SAVEINFO) ||
           id == static_cast<uint16_t>(GAME_MSG_ID::UPDATETASK) ||
           id == static_cast<uint16_t>(GAME_MSG_ID::PLAYINFOUPDATE);
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

NetGameManager::NetGameManager() = default;

NetGameManager::~NetGameManager() {
    // The subscribed lambdas hold this object's pointer, so they are removed before its members
    // go. The ids stay zero when init never ran.
    if (subDisconnect_) m_client.disconnectEvent.unsubscribe(subDisconnect_);
    if (subMsg_) m_client.msgEvent.unsubscribe(subMsg_);
}

NetGameManager* NetGameManager::live() {
    GameManager* gm = GameManager::Manager();
    return gm ? dynamic_cast<NetGameManager*>(gm->GameNet()) : nullptr;
}

void NetGameManager::connectGame(const std::string& host, int32_t port) {
    if (host.empty() || port <= 0) {
        // No version reply named a game server (the launch server was never reached): the
        // start-up goes on offline and nothing can be sent this run.
        engine::Log::info("no game server address: the game goes on offline");
        return;
    }
    init(host, port);
    // Lets the next tick send the first request at once. Half the lowest int64 is used because
    // subtracting the lowest value itself from the present time would overflow.
    m_connecttime = kEarliest;
    m_connecting = false;
    setwaiting(true);
    // Without a network the attempt counts as dropped right away. With a local record the game
    // starts offline; without one the waiting indicator stays and tick keeps trying.
    if (!engine::Device::isNetworkReachable())
        _disconnectDelegate(&m_client, "network not reachable");
}

void NetGameManager::init(const std::string& host, int port) {
    // A later call only changes the address; subscribing again would handle every event twice.
    if (!initialised_) {
        subDisconnect_ = m_client.disconnectEvent.subscribe(
            [this](NetTCPClient* c, const std::string& why) { _disconnectDelegate(c, why); });
        subMsg_ = m_client.msgEvent.subscribe(
            [this](NetTCPClient* c, JsonData* m) { _msgDelegate(c, m); });
        RegisterAllDelegate();
        RegisterAllWaitid();
        initialised_ = true;
    }
    m_client.init(host, port);
}

void NetGameManager::RegisterAllWaitid() {
    for (GAME_MSG_ID id : {GAME_MSG_ID::SIGNIN, GAME_MSG_ID::MAILCHECK, GAME_MSG_ID::SIGNININFO,
                           GAME_MSG_ID::SPININFO, GAME_MSG_ID::SPIN, GAME_MSG_ID::MAPRNAKLIST})
        registerWaitid(id);
}

void NetGameManager::RegisterAllDelegate() {
    cats::servers::game::registerAll(m_client);
}

void NetGameManager::tick() {
    const int64_t now = NowMs();
    if (m_firstEnter) {
        // m_connecting stays set until a drop clears it, so an open attempt is not repeated. The
        // interval runs from the start of the attempt: one that drops after 500 ms is repeated
        // about 1500 ms later, one that drops after 3000 ms on the next tick.
        if (!m_connecting && static_cast<double>(now - m_connecttime) > connectInterval) {
            m_connecting = true;
            m_connecttime = now;
            enterGame();
        }
    } else if (!m_waitlist.empty() && !m_client.connected() && !m_sendEnter &&
               static_cast<double>(now - reenterTime_) > connectInterval) {
        // Records are waiting for a server that went away: keep asking to come back in.
        reenterTime_ = now;
        m_sendEnter = true;
        enterGame();
    }
    m_client.tick();
}

// ---- sending ------------------------------------------------------------------------------------

void NetGameManager::sendmsg(GAME_MSG_ID gid, JsonPtr data) {
    if (!data || !initialised_) return;
    if (m_waiting) return;  // the player waits for a reply: anything else is dropped
    const uint16_t id = static_cast<uint16_t>(gid);
    const bool w = isWaitId(id);
    // With no network the message is not queued but given up, and the player is told only if it
    // was one to wait for.
    if (!engine::Device::isNetworkReachable()) {
        if (w) SysDialog::ShowMsgBox1(kOfflineDialog);
        return;
    }
    cats::servers::setId(*data, static_cast<int32_t>(id));
    setwaiting(w);
    if (m_client.connected()) {
        m_client.sendmsg(data.get());
        return;
    }
    if (!m_sendEnter) {
        reenterTime_ = NowMs();
        enterGame();
        m_sendEnter = true;
    }
    if (CarriesWholeRecord(id)) {
        // The newer record takes the older one's place in the queue. With SAVEINFO a and
        // UPDATETASK t waiting, a new SAVEINFO b leaves b, then t.
        for (JsonPtr& q : m_waitlist) {
            if ((*q)["_id"].toUInt16() == id) {
                q = std::move(data);
                return;
            }
        }
    }
    // With 256 messages waiting, the next one pushes out the oldest and the size stays 256.
    if (m_waitlist.size() >= kMaxQueued) {
        engine::Log::warning("game message queue is full: the oldest message is dropped");
        m_waitlist.pop_front();
    }
    m_waitlist.push_back(std::move(data));
}

// ---- entering -----------------------------------------------------------------------------------

void NetGameManager::enterGame() {
    if (GameManager* gm = GameManager::Manager()) {
        const ::GameData& gd = gm->GameData();
        // Taken from GameData at every entry, so the request uses the keys of the latest accepted
        // version reply.
        m_client.change_earr(gd.m_game_earr);
        m_client.change_darr(gd.m_game_darr);
    }
    const engine::Clock& clock = engine::clock();
    // The double modulo keeps the result within 0 to 999 even for a negative clock value. At
    // second 42 and 137 ms the timestamp is 42137.
    const int64_t ms = ((clock.nowMs() % 1000) + 1000) % 1000;
    JsonPtr req = JsonData::Create();
    req->Set("_id", static_cast<int32_t>(GAME_MSG_ID::ENTER_GAME));
    req->Set("timestamp", static_cast<int32_t>(clock.localNow().second * 1000 + ms));
    req->Set("lang", static_cast<int32_t>(Global::CurrLanguage));
    req->Set("acc", SDK::current ? SDK::current->m_account : std::string());
    req->Set("cid", static_cast<int32_t>(SDK::current ? SDK::current->m_channel : 0));
    // This flag and the next two are 1 when the local copy is empty: no gold, no missions or no
    // maps.
    req->Set("baseinfo", GameManager::PlayerData().CurGold().sign() <= 0 ? 1 : 0);
    req->Set("taskinfo",
             GameManager::MissionAndAchievement().missionAndAchievementList.empty() ? 1 : 0);
    req->Set("playinfo", GameManager::PlayMapInfoData().mapList.empty() ? 1 : 0);
    // A start on the stored version reply skipped the launch server's version check; the game
    // server checks this instead.
    req->Set("ver", engine::Device::appVersion());
    // Goes straight to the client, since sendmsg would drop it while m_waiting is set and queue it
    // while disconnected.
    m_client.sendmsg(req.get());
}

void NetGameManager::enterGameSuccess() {
    // The first entry, online or offline, finishes the start-up; each later one is reported as a
    // reconnect.
    if (m_firstEnter) {
        m_firstEnter = false;
        if (GameManager* gm = GameManager::Manager()) gm->FinishGame();
    } else if (GameManager* gm = GameManager::Manager()) {
        gm->TriggerReconnect();
    }
    // The queue is moved out before sending, so a message queued meanwhile lands in the emptied
    // m_waitlist and does not disturb this loop.
    std::deque<JsonPtr> queue = std::move(m_waitlist);
    m_waitlist.clear();
    for (JsonPtr& m : queue) m_client.sendmsg(m.get());
}

void NetGameManager::enterGameFailed(int errid) {
    engine::Log::warningf("enter game refused with code {}", errid);
    setwaiting(false);
    if (GameManager* gm = GameManager::Manager()) gm->GotoUpdate();
}

bool NetGameManager::haveBaseinfo() {
    // Experience stands for the whole record: with Exp at 0 the player counts as having none and
    // cannot start offline.
    return GameManager::PlayerData().Exp > 0;
}

void NetGameManager::setwaiting(bool waiting) {
    m_waiting = waiting;
    NetWait::ShowNetWait(waiting);
}

// ---- events -------------------------------------------------------------------------------------

void NetGameManager::_disconnectDelegate(NetTCPClient*, const std::string& reason) {
    engine::Log::infof("game connection dropped: {}", reason);
    m_sendEnter = false;
    online_ = false;
    if (m_firstEnter) {
        m_connecting = false;
        // Emptied before enterGameSuccess, which would otherwise send the queue over the
        // connection that has just dropped.
        m_waitlist.clear();
        if (haveBaseinfo()) {
            setwaiting(false);
            enterGameSuccess();
        }
        return;
    }
    if (m_waiting) {
        setwaiting(false);
        SysDialog::ShowMsgBox1(kOfflineDialog);
    }
    // What waited for a reply is gone with the connection (the player was told); the records
    // stay queued and go out after the next entry, so no save is lost to a server restart.
    std::erase_if(m_waitlist,
                  [this](const JsonPtr& m) { return isWaitId((*m)["_id"].toUInt16()); });
}

void NetGameManager::_msgDelegate(NetTCPClient*, JsonData*) {
    // Whatever message arrives ends the wait; it is not matched with the request.
    if (m_waiting) setwaiting(false);
}
