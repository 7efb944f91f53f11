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
    std::filesystem::path m_packages;
    // A first start may show the intro comic (off for bots and tests: they expect the main
    // screen at once).
    bool m_intro = false;
    // Enters the game server refused this run: a second refusal stops with the update dialog.
    int m_refusals = 0;

    engine::GameObject* m_canvas = nullptr;
    engine::GameObject* m_splash = nullptr;

    engine::Routine LoadContent();
    engine::Routine Run();
    // Both, for a second run of the first scene (GameManager::GotoUpdate).
    engine::Routine RunAll();

    bool contentLoaded() const { return m_contentLoaded; }
    // The launch step asked for a new application: dialog 1002 is up and the game never starts.
    bool stoppedForUpdate() const { return m_stopped; }
    // Between asking a server and its answer (or giving up on it): the launch reply, a content
    // download, the first entry.
    bool waitingForServer() const { return m_waitingForServer; }
    bool gameStarted() const { return m_started; }
    // The player's records in memory are the ones to keep (offline, or entered).
    bool recordsLive() const { return m_recordsLive; }
    bool fromPackages() const { return m_fromPackages; }
    // Wall time of each step so far, in order.
    const std::vector<StepTime>& stepTimes() const { return m_steps; }

protected:
    void awake() override;

private:
    // The steps of Run, in order.
    engine::Routine ShowLogin();
    // Sets m_launched (a launch server was asked) and m_launchAnswered (its version reply came).
    engine::Routine Launch();
    // The launch step asked for a new application: dialog 1002 and no game.
    engine::Routine StopForUpdate(const GameData& data);
    engine::Routine UpdateContent(const GameData& data);
    void BeginGame(GameManager& gm);
    // The records in memory are kept and the game goes on without a game server.
    void PlayOffline(GameManager& gm);
    // Waits for the first entry into the game server, else goes on in game, disconnected.
    engine::Routine Enter();

    void Mark(const char* name);
    void GoOffline(const char* why);
    // A wait gives up after 5 s of game time, and never before a second of real time.
    void StartWaitClock();
    bool WaitTooLong() const;

    std::vector<StepTime> m_steps;
    double m_stepStart = 0;
    int64_t m_waitStartMs = 0;
    std::chrono::steady_clock::time_point m_waitStartReal;
    bool m_contentLoaded = false;
    bool m_stopped = false;
    bool m_waitingForServer = false;
    bool m_started = false;
    bool m_recordsLive = false;
    bool m_fromPackages = false;
    bool m_launched = false;
    bool m_launchAnswered = false;
};
