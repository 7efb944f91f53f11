// The launch server: the version request and its reply (Version.Execute), the error reports,
// and the launch step that falls back on the stored reply after 5 s or when offline.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/core/ServerLinks.h"
#include "src/net/JsonData.h"
#include "src/servers/GameMsgId.h"
#include "src/servers/NetShortManager.h"

class GameData;

class LaunchManager : public NetShortManager {
public:
    LaunchManager();

    // Sets "_id" and sends; the tree is given up either way.
    void sendmsg(LAUNCH_MSG_ID id, JsonPtr data);

protected:
    void do_start() override;
    void RegisterAllDelegate() override;
};

// Acting on a version reply: stores it, then fills GameData and finishes the launch step.
struct Version {
    static constexpr const char* kStoredKey = "verInfo";
    static void Execute(JsonData* data);
};

// The launch connection as GameManager drives it, with the launch step on top. Everything it
// touches of the game (GameData, finishing) goes through GameManager::Manager().
class LaunchConnection : public ILaunchConnection {
public:
    static constexpr double maxLaunchTime = 5000.0;

    LaunchConnection();
    ~LaunchConnection() override;

    void tick() override;
    void disconnect() override;
    void sendException(const std::string& name, const std::string& stack) override;

    // The launch step: dials the launch server (GameData's built-in address), or acts on the
    // stored reply at once when the device is offline. False when it ran before.
    bool StartLaunch();
    bool launchFinished() const { return manager_.isFinish(); }
    // Called by Version.Execute: drops the stored tree and marks the step finished.
    void FinishLaunch();

    LaunchManager& manager() { return manager_; }
    // The live launch connection (the one of the current game manager object), or null.
    static LaunchConnection* live();

private:
    void useStoredReply();

    LaunchManager manager_;
    JsonPtr m_ver_info;  // the stored reply, read with JsonExt.Parse
    bool stepRunning_ = false;
    int64_t stepStart_ = 0;
};
