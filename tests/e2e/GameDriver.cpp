/*
 * Builds one start of the game on process-wide state and takes it down again. boot() runs the
 * launch step, subscribes to the client's events and starts the game; waitInGame() then pumps
 * until the connection is in game. Time moves in frame(), which advances the manual clock and
 * steps the engine by the same amount, and pump() and settle() repeat it with short real pauses.
 * Incoming messages are copied into received_, where call() looks for its reply.
 */
#include "tests/e2e/GameDriver.h"

#include <chrono>
#include <thread>

#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/net/JsonExt.h"
#include "src/platform/SDK.h"
#include "src/platform/VemoStat.h"
#include "src/player/PlayerRecords.h"
#include "src/servers/ServerInstall.h"

namespace e2e {

GameDriver::GameDriver(std::filesystem::path dataDir, gameconfig launch, engine::ManualClock& clock)
    : dataDir_(std::move(dataDir)), clock_(clock) {
    std::filesystem::create_directories(dataDir_);
    engine::setClock(&clock_);
    engine::Device::configure({.dataFolder = dataDir_});
    engine::Prefs::open(dataDir_ / "prefs.db");
    // These belong to the process and not to the driver, so what an earlier test left would
    // otherwise reach this start.
    SDK::destroy();
    VemoStat::Reset();
    GameHooks::instance() = GameHooks{};
    engine_ = std::make_unique<engine::Engine>();
    // The scenes have no content here; loading one only adds its name to scenes_.
    for (const char* scene : {"Update", "Main"}) {
        engine_->scenes().registerScene(
            scene, [this, scene](engine::Scene&) { scenes_.push_back(scene); });
    }
    cats::servers::installServerLinks({.launch = launch});
    GameManager::Create();
}

GameDriver::~GameDriver() {
    // GameManager may be gone already, as after a refused enter. Otherwise it quits while the
    // engine, the links and the settings are still up.
    if (GameManager* gm = GameManager::Manager()) gm->onApplicationQuit();
    engine_.reset();
    cats::servers::uninstallServerLinks();
    GameHooks::instance() = GameHooks{};
    Player::PlayerRecords::setCurrent(nullptr);
    VemoStat::Reset();
    SDK::destroy();
    engine::Prefs::close();
    engine::Device::configure({});
    // The clock belongs to the caller, so the global pointer must not outlast this driver.
    engine::setClock(nullptr);
}

NetGameManager* GameDriver::net() {
    return NetGameManager::live();
}

bool GameDriver::alive() const {
    return GameManager::Manager() != nullptr;
}

void GameDriver::hookConnection() {
    // Without the second subscription that hooked_ prevents, each message would be recorded once
    // and not twice.
    if (hooked_ || !net()) return;
    hooked_ = true;
    net()->client().msgEvent.subscribe(
        [this](NetTCPClient*, JsonData* m) { received_.push_back(JsonExt::Parse(m->toJson())); });
    net()->client().connectEvent.subscribe([this](NetTCPClient*) { ++connects_; });
}

bool GameDriver::boot(int frames) {
    if (!cats::servers::StartLaunch()) return false;
    if (!pump([] { return cats::servers::launchFinished(); }, 16, frames)) return false;
    // Subscribed before StartGame(), so the first connection and its messages are recorded too.
    hookConnection();
    GameManager::Manager()->StartGame();
    return true;
}

bool GameDriver::waitInGame(int frames) {
    // Stops as well when GameManager has gone, so a refused start returns false at once instead of
    // using up its frames.
    return pump([this] { return !alive() || (net() && net()->inGame()); }, 16, frames) && alive();
}

void GameDriver::frame(int64_t ms) {
    clock_.advanceMs(ms);
    engine_->step(static_cast<float>(ms) / 1000.0f);
}

// Checks before each frame and once more after the last. The default 3000 frames of 16 ms make 48
// s of game time.
bool GameDriver::pump(const std::function<bool()>& done, int64_t ms, int frames) {
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        frame(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

void GameDriver::settle(int frames) {
    for (int i = 0; i < frames; ++i) {
        frame(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void GameDriver::send(GAME_MSG_ID id, JsonPtr msg) {
    if (net()) net()->sendmsg(id, std::move(msg));
}

JsonPtr GameDriver::call(GAME_MSG_ID id, JsonPtr msg, GAME_MSG_ID replyId, int frames) {
    // An older reply with the same id lies before this index and is passed over.
    const size_t before = received_.size();
    send(id, std::move(msg));
    JsonPtr found;
    pump(
        [&] {
            for (size_t i = before; i < received_.size(); ++i) {
                if ((*received_[i])["_id"].toInt() == static_cast<int>(replyId)) {
                    found = JsonExt::Parse(received_[i]->toJson());
                    return true;
                }
            }
            return false;
        },
        16, frames);
    // Null when no reply came within `frames`.
    return found;
}

}  // namespace e2e
