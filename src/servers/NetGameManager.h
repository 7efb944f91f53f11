// The connection to the game server and the one way to send it a message. It makes the first
// entry (an enter request every 2 s until one is answered, or offline play when a local record
// exists), re-enters lazily after a drop with the messages waiting in a queue, and shows the
// waiting indicator while a reply the player waits for is outstanding.
//
// Sections: construction, IGameConnection, sending, entering, events.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "src/core/ServerLinks.h"
#include "src/net/JsonData.h"
#include "src/net/NetGameClient.h"
#include "src/servers/GameMsgId.h"

class NetGameManager : public IGameConnection {
public:
    static constexpr double connectInterval = 2000.0;
    // Messages kept while the connection is down; older ones beyond this are dropped.
    static constexpr size_t kMaxQueued = 256;
    static constexpr int kOfflineDialog = 1005;

    NetGameManager();
    ~NetGameManager() override;

    // ---- IGameConnection ----
    void connectGame(const std::string& host, int32_t port) override;
    void init(const std::string& host, int port);
    void tick() override;
    void disconnect() override { m_client.disconnect(); }

    // ---- sending: the manager owns `data` from here on ----
    void sendmsg(GAME_MSG_ID id, JsonPtr data);

    // ---- entering ----
    void enterGame();
    void enterGameSuccess();
    void enterGameFailed(int errid);
    bool inGame() const override { return !m_firstEnter; }
    // False while no game server address was ever given (a start that never reached the launch
    // server): nothing sent can arrive.
    bool hasServer() const { return initialised_; }
    // The game server took the last enter and the connection still stands: records reach it.
    // False offline, after a drop and until the next enter reply.
    bool online() const { return online_ && m_client.connected(); }
    void enteredServer() { online_ = true; }
    static bool haveBaseinfo();
    void setwaiting(bool waiting);
    void registerWaitid(GAME_MSG_ID id) { m_ids[static_cast<uint16_t>(id)] = true; }
    void disconnectTest() { m_client.do_disconnect("disconnectTest", true); }

    bool waiting() const { return m_waiting; }
    bool sendEnter() const { return m_sendEnter; }
    size_t queued() const { return m_waitlist.size(); }
    NetGameClient& client() { return m_client; }

    // The live game connection (the one of the current game manager object), or null.
    static NetGameManager* live();

private:
    void RegisterAllDelegate();
    void RegisterAllWaitid();
    void _disconnectDelegate(NetTCPClient* client, const std::string& reason);
    void _msgDelegate(NetTCPClient* client, JsonData* msg);
    bool isWaitId(uint16_t id) const { return m_ids.count(id) != 0; }

    NetGameClient m_client;
    std::map<uint16_t, bool> m_ids;
    bool m_connecting = true;
    static constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min() / 2;
    int64_t m_connecttime = kEarliest;
    bool m_firstEnter = true;
    bool online_ = false;
    bool m_waiting = false;
    bool m_sendEnter = false;
    bool initialised_ = false;
    // Re-entry attempts while messages wait; the time of the last one.
    int64_t reenterTime_ = kEarliest;
    std::deque<JsonPtr> m_waitlist;
    uint64_t subDisconnect_ = 0;
    uint64_t subMsg_ = 0;
};
