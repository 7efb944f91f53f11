// The game as the program builds it, without a window: the engine, GameManager with the
// server connections installed, the start-up's launch step and the game start, on a manual
// clock that frames move forward (with a short real pause so sockets can move). One driver is
// one start of the game; its stored settings live in a file that outlives it, as on a device.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/time/Clock.h"
#include "src/net/JsonData.h"
#include "src/servers/GameMsgId.h"
#include "src/servers/NetGameManager.h"
#include "src/tables/GameData.h"

namespace e2e {

class GameDriver {
public:
    // `dataDir` holds the stored settings and the device id; `launch` is the launch server.
    GameDriver(std::filesystem::path dataDir, gameconfig launch, engine::ManualClock& clock);
    ~GameDriver();

    // Update scene to game start: the launch step (until it finishes), then StartGame.
    // False when the launch step did not finish within `frames`.
    bool boot(int frames = 3000);
    bool waitInGame(int frames = 3000);

    void frame(int64_t ms = 16);
    bool pump(const std::function<bool()>& done, int64_t ms = 16, int frames = 3000);
    void settle(int frames = 20);

    // Sends and waits for a reply with the given id (any push of it counts).
    JsonPtr call(GAME_MSG_ID id, JsonPtr msg, GAME_MSG_ID replyId, int frames = 3000);
    void send(GAME_MSG_ID id, JsonPtr msg);

    NetGameManager* net();
    bool alive() const;
    const std::vector<std::string>& scenes() const { return scenes_; }
    // Every message received, in order, as copies.
    const std::vector<JsonPtr>& received() const { return received_; }
    int connects() const { return connects_; }

private:
    void hookConnection();

    std::filesystem::path dataDir_;
    engine::ManualClock& clock_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::string> scenes_;
    std::vector<JsonPtr> received_;
    int connects_ = 0;
    bool hooked_ = false;
};

}  // namespace e2e
