// GameManager: the one object that lives for the whole process (on "_GameManager", kept across
// scene changes). It owns the server connections, the launch data, the panel timers and the
// player records; drives the per-frame tick (timers, both connections, the one-second play
// counter, the save to the server every 300 counted seconds); and reacts to the application
// being paused, resumed or closed.
//
// Sections: constants, creation and process set-up, records, game phase, reconnect handlers,
// application events, frame tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/time/Clock.h"
#include "src/core/Global.h"
#include "src/core/ServerLinks.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/GameData.h"

namespace MyTimer {
class TimerManager;
}

class GameManager : public engine::Behaviour,
                    public engine::LiveBehaviour<GameManager, engine::LiveWins::Last> {
public:
    // ---- constants ----
    static constexpr double loginterval = 100000.0;  // ms between two error reports
    static constexpr double timeinterval = 1000.0;   // ms of one tick of play
    static constexpr int32_t saveinterval = 300;     // ticks between two saves to the server
    static constexpr double maxLaunchTime = 5000.0;  // ms before the stored version reply is used

    // ---- creation and process set-up ----
    // Two objects, most often the same one. The running game's manager is the one Create made,
    // until GotoUpdate hands the game back or it is destroyed; every static accessor goes through
    // it. live() is the manager that woke last, which may be one added without Create.
    static inline GameManager* running_ = nullptr;
    static GameManager* running() { return running_; }
    static inline GameManager*& s_instance = running_;
    static GameManager* Manager() { return running(); }
    static inline GameManager* const& _Instance = live_;
    static GameManager* Instance() { return live(); }

    // Makes "_GameManager" with this component, unless one is live (then logs and keeps it).
    static void Create();
    // ((day of month mod 15) × 86400 + h × 3600 + m × 60 + s) × 1000 + ms.
    static int32_t randomSeed(const engine::LocalDateTime& local, int32_t millisecond);
    // Runs once per process, on first use of the class.
    static void ensureProcessSetUp();

    // The music and sound flags from the store; a flag never stored is on (and stored as 1).
    static void loadSoundFlags();
    static bool enableMusic();
    static void setEnableMusic(bool on);
    static bool enableSF();
    static void setEnableSF(bool on);

    // ---- records (each made on first use) ----
    static Player::PlayerData& PlayerData();
    static Player::PlayerInfoData& PlayerInfoData();
    static Player::Shop& Shop();
    static Player::MissionAndAchievement& MissionAndAchievement();
    static Player::SignInData& LoginSignInData();
    static Player::PlayMapInfo& PlayMapInfoData();
    static Player::OfflineProfitInfo& OfflineProfitData();
    static Player::OfflineProfitData& OfflineProfit();
    static Player::mailList& MailList();
    static Player::RankinfoList& RankinfoList();
    static Player::PlayerRecords& Records() { return Player::PlayerRecords::instance(); }

    IGameConnection* GameNet() { return m_gamenet.get(); }
    ILaunchConnection* Launch() { return m_launch.get(); }
    ::GameData& GameData() { return *m_gamedata; }
    // The panel timers. The interface layer owns them and hands them over at start (the timers
    // live with the interface, which this layer does not link); null until then.
    MyTimer::TimerManager* TimerManager() { return m_TimerManager; }
    void setTimerManager(MyTimer::TimerManager* timers) { m_TimerManager = timers; }
    // The live object's timers, or null.
    static MyTimer::TimerManager* timerManager() {
        return running_ ? running_->m_TimerManager : nullptr;
    }

    // ---- game phase ----
    void StartGame();
    void FinishGame();
    void TriggerReconnect();
    void GotoUpdate();
    void ChangeLanguage(Language lang);
    void SendException(const std::string& name, const std::string& stack);
    static bool isTestVersion();
    void SendSaveToServer();
    // Offline continuation: no server to enter (or none reachable), the local record is the
    // truth. Seconds of play still count and the periodic save still flushes the store; the
    // messages it would send go nowhere until a connection is installed.
    void continueOffline(bool on) { offline_ = on; }
    bool isOffline() const { return offline_; }
    // Every record that is kept, written to the store and flushed to disk (closing the window,
    // SIGTERM).
    static void storeAllRecords();

    // ---- board cells (src/board/GameManagerBoard.cpp, library game_board) ----
    // A cat / a closed box in the lowest empty cell of the board on `obj` (null: the live
    // board); false, and no record made, when there is no empty cell or no such cat.
    static bool CreateCatCell(engine::GameObject* obj, int32_t itemId);
    static bool StoreItem(engine::GameObject* obj, const Player::AirdropCat& data);
    // Shows one record in one cell; the cell of a merge just made plays the merge presentation.
    static void CreateNewCatCell(engine::GameObject* parent, const Player::CatAllData& catalldata,
                                 int32_t boxType);
    static engine::GameObject* CreateEffect(engine::GameObject* parent, const std::string& path);
    static engine::GameObject* CreateAnimatorEffect(engine::GameObject* parent,
                                                    const std::string& path);
    // The hand-offs after a merge presentation: the get-cat panel and the player level-up.
    static void ShowGetCatPanel();
    static void ShowLevelUp();
    // Ends the program after this frame (the reset dialog); the program sets how.
    static void quitApplication();
    static void setQuitHandler(std::function<void()> quit);

    // ---- reconnect handlers (safe to change from any thread) ----
    using reconnectDelegate = std::function<void()>;
    using HandlerId = uint64_t;
    HandlerId addReconnectHandler(reconnectDelegate handler);
    void removeReconnectHandler(HandlerId id);
    size_t reconnectHandlerCount() const;

    // ---- application events (the engine reports pause, resume and quit) ----
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
    static void onLowMemory();

    // ---- frame tick state ----
    int32_t savetime = 0;        // ticks since the last save to the server
    int32_t step = 0;            // saves since the last flush of the stored settings
    static int64_t m_starttime;  // wall-clock ms of the last counted second
    int64_t m_logtime = 0;       // wall-clock ms of the last error report
    // Changed records reach the disk this long (wall-clock ms) after the first change not yet
    // written: a crash or power cut loses at most about a second of play, and the many changes
    // of a busy second go in one write.
    static constexpr int64_t kStoreDelayMs = 1000;

protected:
    void awake() override;
    // Writes the store once its oldest unwritten change is kStoreDelayMs old.
    void flushStore(int64_t nowMs);
    void update() override;
    void onDestroy() override;

private:
    struct Handler {
        HandlerId id;
        reconnectDelegate fn;
    };
    using HandlerList = std::vector<Handler>;

    static bool _enableMusic;
    static bool _enableSF;

    std::unique_ptr<IGameConnection> m_gamenet;
    std::unique_ptr<ILaunchConnection> m_launch;
    std::unique_ptr<::GameData> m_gamedata;
    Player::PlayerRecords records_;
    std::atomic<std::shared_ptr<const HandlerList>> m_reconnectEvent{
        std::make_shared<const HandlerList>()};
    std::atomic<HandlerId> m_nextHandler{1};
    uint64_t sceneLoadedSubscription_ = 0;
    bool m_sending = false;
    bool offline_ = false;
    std::optional<int64_t> unsavedSince_;  // wall-clock ms when unwritten changes were seen
    MyTimer::TimerManager* m_TimerManager = nullptr;
};

// The player's level-up, called when a merge fills the level's experience.
class PlayerControl {
public:
    static void LevelUp();
};
