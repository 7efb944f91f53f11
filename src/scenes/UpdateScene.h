// The first scene: content (configuration, package manager, start-up tables), the intro comic
// of a first start, the login picture with the loading strip, the launch step and its version
// decision, the content update, and the game start. The game manager object is made before
// and outlives it; the first entry (or the offline continuation) changes to "Main" through the
// loading screen.
//
// The content part (LoadContent) runs to its end before anything is drawn: every picture and
// template of the later steps comes from it. Boot drives it and checks its result; Run is the
// rest, over frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/routine/Routine.h"

class GameData;
class GameManager;

class UpdateScene : public engine::Behaviour,
                    public engine::LiveBehaviour<UpdateScene, engine::LiveWins::Last> {
public:
    static constexpr float kCgWait = 22.0f;
    static constexpr int32_t kConnectTip = 1001;
    static constexpr int32_t kUpdateDialog = 1002;

    struct StepTime {
        std::string name;
        double ms = 0;
    };

    static inline UpdateScene* const& Active = live_;

    // Built-in packages to read the content from; empty: the loose content folder (source
    // content/, --content).
    std::filesystem::path packages_;
    // A first start may show the intro comic (off for bots and tests: they expect the main
    // screen at once).
    bool intro_ = false;
    // Enters the game server refused this run: a second refusal stops with the update dialog.
    int refusals_ = 0;

    engine::GameObject* m_canvas = nullptr;
    engine::GameObject* m_splash = nullptr;

    engine::Routine loadContent();
    engine::Routine run();
    // Both, for a second run of the first scene (GameManager::GotoUpdate).
    engine::Routine runAll();

    bool contentLoaded() const { return contentLoaded_; }
    // The launch step asked for a new application: dialog 1002 is up and the game never starts.
    bool stoppedForUpdate() const { return stopped_; }
    // Between asking a server and its answer (or giving up on it): the launch reply, a content
    // download, the first entry.
    bool waitingForServer() const { return waitingForServer_; }
    bool gameStarted() const { return started_; }
    // The player's records in memory are the ones to keep (offline, or entered).
    bool recordsLive() const { return recordsLive_; }
    bool fromPackages() const { return fromPackages_; }
    // Wall time of each step so far, in order.
    const std::vector<StepTime>& stepTimes() const { return steps_; }

protected:
    void awake() override;

private:
    // The steps of Run, in order.
    engine::Routine showLogin();
    // Sets m_launched (a launch server was asked) and m_launchAnswered (its version reply came).
    engine::Routine Launch();
    // The launch step asked for a new application: dialog 1002 and no game.
    engine::Routine stopForUpdate(const GameData& data);
    engine::Routine updateContent(const GameData& data);
    void beginGame(GameManager& gm);
    // The records in memory are kept and the game goes on without a game server.
    void playOffline(GameManager& gm);
    // Waits for the first entry into the game server, else goes on in game, disconnected.
    engine::Routine Enter();

    void markStep(const char* name);
    void goOffline(const char* why);
    // A wait gives up after 5 s of game time, and never before a second of real time.
    void startWaitClock();
    bool waitTooLong() const;

    std::vector<StepTime> steps_;
    double stepStart_ = 0;
    int64_t waitStartMs_ = 0;
    std::chrono::steady_clock::time_point waitStartReal_;
    bool contentLoaded_ = false;
    bool stopped_ = false;
    bool waitingForServer_ = false;
    bool started_ = false;
    bool recordsLive_ = false;
    bool fromPackages_ = false;
    bool launched_ = false;
    bool launchAnswered_ = false;
};
