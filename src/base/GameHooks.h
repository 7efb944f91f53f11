// Where the economy rules and the game manager hand work to parts that are built elsewhere: the
// game server's messages and the main screen. Each hook is empty until its owner installs it, and
// an empty hook means "that part is not there" (no main screen yet, no server connection), which
// the rules treat exactly as they treat a missing screen or connection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Signal.h"

namespace engine {
class Scene;
}

struct GameHooks {
    // ---- game server messages (filled by the server connection) ----
    std::function<void()> sendPlayInfo;  // run progress (play-info update)
    std::function<void()> sendTaskList;  // the task list (task update)
    std::function<void()> sendSaveInfo;  // the main record (save); sets SaveTime itself
    // Offline-profit request: worshipped cat, cat ids on the board, seconds played.
    std::function<void(int32_t catid, const std::vector<int32_t>& catlist, int64_t time)>
        sendOfflineProfit;

    // ---- main screen (filled while it exists) ----
    std::function<bool()> hasMainScreen;
    // Gold or diamonds of the record changed: every counter on show (the main screen's, an open
    // panel's) listens while it lives and redraws.
    engine::ui::Signal<> countersChanged;
    std::function<void()> rebuildBoard;          // cat cells from the records
    std::function<void()> refreshChallengeLine;  // challenge tries
    std::function<void()> goldBurst;             // coins fly to the gold counter
    std::function<void()> refreshPlayerInfo;     // level, experience
    // Registers the one-shot event timer `timerId` that brings the UFO in after `seconds`.
    std::function<void(int64_t timerId, float seconds)> startAirdropTimer;
    // For the run's panels, which take the screen from the main screen and give it back.
    std::function<void()> leaveMainScreen;     // a main screen on show exits
    std::function<void()> refreshMainScreen;   // the main screen's board from the records
    std::function<void()> redrawMainCounters;  // the main screen's gold and diamonds

    // ---- panels and scenes ----
    static constexpr int32_t kPlayerLevelPanel = 10;  // UIPanelType::PLAYERLVLPANEL
    std::function<void(int32_t panelType)> pushPanel;
    std::function<void(const std::string& scene)> loadThroughLoadingScreen;
    std::function<void(engine::Scene& scene)> sceneLoaded;  // e.g. the drag threshold

    // ---- engine services owned elsewhere ----
    std::function<void()> tickPanelTimers;
    std::function<void()> releaseContentCache;

    // ---- cat run map panel ----
    enum class RunPanel { None, Active, Inactive };
    std::function<RunPanel()> runMapPanel;
    std::function<void()> pauseRun;

    bool mainScreenExists() const { return hasMainScreen && hasMainScreen(); }
    RunPanel runMapPanelState() const { return runMapPanel ? runMapPanel() : RunPanel::None; }

    static GameHooks& instance();
};
