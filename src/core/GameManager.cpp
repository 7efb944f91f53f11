// Sections: creation and process set-up, records, game phase, reconnect handlers, application
// events, frame tick, level-up.

#include "src/core/GameManager.h"

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameHooks.h"
#include "src/base/GameRandom.h"
#include "src/core/Utility.h"
#include "src/player/JsonHelper.h"
#include "src/sound/SoundManager.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableManager.h"

// Clock time in milliseconds of the last counted interval in update(); set first by the process
// set-up.
int64_t GameManager::m_starttime = 0;
bool GameManager::_enableMusic = false;
bool GameManager::_enableSF = false;

ServerLinks& ServerLinks::instance() {
    static ServerLinks links;
    return links;
}

namespace {

// Lies outside real clock times. It is compared before it is used, since subtracting it from the
// current time would overflow.
constexpr int64_t kNeverReported = std::numeric_limits<int64_t>::min();

// A flag that was never stored starts as on and is written at once. Of the stored values, just 1
// means on.
bool readFlag(const char* key) {
    if (!engine::Prefs::hasKey(key)) {
        engine::Prefs::setInt(key, 1);
        return true;
    }
    return engine::Prefs::getInt(key, 0) == 1;
}

// Plain messages and warnings stay local, and errors logged while no GameManager runs are not
// reported.
void forwardLog(const engine::LogMessage& m) {
    if (m.kind != engine::LogKind::Error && m.kind != engine::LogKind::Assert &&
        m.kind != engine::LogKind::Exception) {
        return;
    }
    if (GameManager* gm = GameManager::running_) gm->SendException(m.text, m.stackTrace);
}

}  // namespace

// ---- creation and process set-up ----------------------------------------------------------------

int32_t GameManager::randomSeed(const engine::LocalDateTime& t, int32_t millisecond) {
    // The day is reduced modulo 15 to stay inside 32 bits. The largest ordinary value is (14 *
    // 86400 + 86399) * 1000 + 999 = 1,295,999,999, below the limit of 2,147,483,647; day 31
    // unreduced would pass it.
    return ((t.day % 15) * 86400 + t.hour * 3600 + t.minute * 60 + t.second) * 1000 + millisecond;
}

// The static's initialiser runs once per process, whichever entry point comes first. Nothing
// inside may call a function that comes back here, such as enableMusic(), because re-entering a
// running initialisation is undefined. That is why the sound hooks read the fields directly.
void GameManager::ensureProcessSetUp() {
    static const bool done = [] {
        engine::Clock& clock = engine::clock();
        const int64_t nowMs = clock.nowMs();
        // The remainder of a negative time is negative in C++, so 1000 is added and the remainder
        // taken again: -1 gives 999.
        const int32_t ms = static_cast<int32_t>(((nowMs % 1000) + 1000) % 1000);
        GameRandom::initState(randomSeed(clock.toLocal(clock.unixSeconds()), ms));
        Utility::Create();
        engine::Log::subscribe(forwardLog);
        TableManager::setLanguageSuffixSource(&Global::GetLangTableExt);
        m_starttime = nowMs;
        loadSoundFlags();
        SoundManager::flags().enableMusic = [] { return _enableMusic; };
        SoundManager::flags().enableSF = [] { return _enableSF; };
        return true;
    }();
    (void)done;
}

// A second call while one is running logs an error and keeps the first. The object survives scene
// changes, so it is created once and not per scene.
void GameManager::Create() {
    ensureProcessSetUp();
    if (running_) {
        engine::Log::error("GameManager instance != null");
        return;
    }
    engine::GameObject* go = engine::GameObject::create("_GameManager");
    running_ = go->addComponent<GameManager>();
    engine::dontDestroyOnLoad(go);
}

void GameManager::loadSoundFlags() {
    _enableMusic = readFlag("enableMusic");
    _enableSF = readFlag("enableSF");
}

// Can be called before a GameManager exists, so it makes sure itself that the flags have been
// read.
bool GameManager::enableMusic() {
    ensureProcessSetUp();
    return _enableMusic;
}

void GameManager::setEnableMusic(bool on) {
    ensureProcessSetUp();
    _enableMusic = on;
    // Changes the preference store in memory; the write to disk follows from flushStore or another
    // save.
    engine::Prefs::setInt("enableMusic", on ? 1 : 0);
}

bool GameManager::enableSF() {
    ensureProcessSetUp();
    return _enableSF;
}

void GameManager::setEnableSF(bool on) {
    ensureProcessSetUp();
    _enableSF = on;
    engine::Prefs::setInt("enableSF", on ? 1 : 0);
}

void GameManager::awake() {
    ensureProcessSetUp();
    // The runner outlives scenes but not its engine; a new engine (a test, a restart of the
    // engine) gets a new one here.
    Utility::Create();
    auto& links = ServerLinks::instance();
    // Without a factory the connection stays null, so each use of m_gamenet and m_launch has to
    // test it.
    if (links.makeGameConnection) m_gamenet = links.makeGameConnection();
    if (links.makeLaunchConnection) m_launch = links.makeLaunchConnection();
    m_gamedata = std::make_unique<::GameData>();
    // From here Records() means this object's set, which onDestroy has to withdraw before the
    // member goes away.
    Player::PlayerRecords::setCurrent(&records_);
    m_logtime = kNeverReported;
    // The callback captures the engine and not this object. The subscription id is kept because
    // onDestroy needs it to unsubscribe.
    sceneLoadedSubscription_ = gameObject().engine().scenes().subscribeSceneLoaded(
        [eng = &gameObject().engine()](engine::Scene& scene, engine::LoadSceneMode) {
            // A press must travel about a millimetre before it drags, whatever the density.
            if (auto* ui = eng->findService<engine::ui::UiSystem>()) {
                // The factor is in inches: at 200 dpi it gives 8.75, cut to 8 whole pixels.
                ui->events().setDragThreshold(
                    static_cast<float>(static_cast<int>(engine::ui::Screen::dpi() * 0.04375f)));
            }
            if (auto& hook = GameHooks::instance().sceneLoaded) hook(scene);
        });
}

void GameManager::onDestroy() {
    gameObject().engine().scenes().unsubscribeSceneLoaded(sceneLoadedSubscription_);
    // A newer GameManager may already have set its own records or taken over running_, so both are
    // cleared only while they still point at this one.
    if (&Player::PlayerRecords::instance() == &records_) Player::PlayerRecords::setCurrent(nullptr);
    if (running_ == this) running_ = nullptr;
}

// ---- records ------------------------------------------------------------------------------------

Player::PlayerData& GameManager::PlayerData() {
    return Records().PlayerData();
}
Player::PlayerInfoData& GameManager::PlayerInfoData() {
    return Records().PlayerInfoData();
}
Player::Shop& GameManager::Shop() {
    return Records().Shop();
}
Player::MissionAndAchievement& GameManager::MissionAndAchievement() {
    return Records().MissionAndAchievement();
}
Player::SignInData& GameManager::LoginSignInData() {
    return Records().LoginSignInData();
}
Player::PlayMapInfo& GameManager::PlayMapInfoData() {
    return Records().PlayMapInfoData();
}
// The names cross here: OfflineProfitData() returns the type OfflineProfitInfo, which update()
// counts up and stores, while OfflineProfit() returns the type OfflineProfitData.
Player::OfflineProfitInfo& GameManager::OfflineProfitData() {
    return Records().OfflineProfitData();
}
Player::OfflineProfitData& GameManager::OfflineProfit() {
    return Records().OfflineProfit();
}
Player::mailList& GameManager::MailList() {
    return Records().MailList();
}
Player::RankinfoList& GameManager::RankinfoList() {
    return Records().RankinfoList();
}

// ---- game phase ---------------------------------------------------------------------------------

void GameManager::StartGame() {
    // A record is replaced only when a stored one could be read; otherwise the set keeps what it
    // holds.
    auto& r = Records();
    if (auto stored = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)) {
        r.setPlayerData(std::move(*stored));
    }
    // Has to follow the player record above, or it would take the level from before the load.
    GameConfigData::currentMaxLv = r.PlayerData().CurrentMaxLv;
    if (auto stored =
            JsonHelper::Read<Player::MissionAndAchievement>(CacheKey::MissionAndAchievement)) {
        r.setMissionAndAchievement(std::move(*stored));
    }
    if (auto stored = JsonHelper::Read<Player::PlayMapInfo>(CacheKey::PlayerMapInfo)) {
        r.setPlayMapInfoData(std::move(*stored));
    }
    if (auto stored = JsonHelper::Read<Player::OfflineProfitInfo>(CacheKey::OfflineProfitInfo)) {
        r.setOfflineProfitData(std::move(*stored));
    }
    // The connection starts after the stored records are in place, so what it triggers finds them
    // loaded.
    if (m_gamenet) m_gamenet->connectGame(m_gamedata->m_gameip, m_gamedata->m_gameport);
    // The derived record is never stored; it starts empty and fills itself on first read.
    r.clearPlayerInfoData();
}

void GameManager::FinishGame() {
    engine::Prefs::save();
    if (auto& load = GameHooks::instance().loadThroughLoadingScreen) {
        load("Main");
    } else {
        gameObject().engine().scenes().loadScene("Main");
    }
}

void GameManager::TriggerReconnect() {
    // Works on a snapshot, so a handler may add or remove handlers while the loop runs. One
    // removed meanwhile can still be called this once.
    const std::shared_ptr<const HandlerList> handlers = m_reconnectEvent.load();
    for (const Handler& h : *handlers) {
        if (h.fn) h.fn();
    }
}

void GameManager::GotoUpdate() {
    if (m_gamenet) m_gamenet->disconnect();
    if (m_launch) m_launch->disconnect();
    // Fetched before destroy, because the scene load at the end must not go through this object
    // any more.
    engine::Engine& eng = gameObject().engine();
    engine::destroy(&gameObject());
    // Cleared here rather than left to onDestroy, so that Create() in the next scene is not
    // refused.
    if (running_ == this) running_ = nullptr;
    if (SoundManager::Active) SoundManager::Active->StopAll(true);
    eng.scenes().loadScene("Update");
}

void GameManager::ChangeLanguage(Language lang) {
    // Choosing the current language does nothing; another one is stored first and then restarts
    // the game through the Update scene.
    if (lang == Global::CurrLanguage) return;
    Global::StoreLanguageSetting(lang);
    GotoUpdate();
}

void GameManager::SendException(const std::string& name, const std::string& stack) {
    // Reporting may log in turn; one report at a time.
    if (m_sending || !m_launch) return;
    const int64_t now = engine::clock().nowMs();
    // Errors inside the interval are dropped, not queued. The time is taken before sending, so the
    // interval also holds after a send that fails quietly.
    if (m_logtime != kNeverReported && static_cast<double>(now - m_logtime) < loginterval) return;
    m_logtime = now;
    m_sending = true;
    m_launch->sendException(name, stack);
    m_sending = false;
}

// False unless the configuration says otherwise: no manager, no object, no "test" entry and other
// value types all give false.
bool GameManager::isTestVersion() {
    GameManager* gm = running_;
    if (!gm || !gm->m_gamedata) return false;
    const auto& conf = gm->m_gamedata->m_conf;
    if (!conf.is_object()) return false;
    auto it = conf.find("test");
    if (it == conf.end()) return false;
    // Numbers convert to the nearest integer, halves to the even one (0.5 is not a test build).
    if (it->is_number()) return std::nearbyint(it->get<double>()) > 0;
    if (it->is_string()) {
        try {
            // stoll reads the leading integer, so "2x" counts as 2 and "0.9" as 0. Text without a
            // number and numbers out of range throw types derived from logic_error, caught below.
            return std::stoll(it->get<std::string>()) > 0;
        } catch (const std::logic_error&) {
            return false;
        }
    }
    if (it->is_boolean()) return it->get<bool>();
    return false;
}

void GameManager::SendSaveToServer() {
    // A message that fails to go out is logged; the others still go and the flush count holds.
    engine::Log::guard(&Global::PlayerInfo);
    engine::Log::guard(&Global::UpdateTask);
    engine::Log::guard(&Global::SaveInfo);
    // Writes the preferences on every second call, so a record saved in between waits at most one
    // more call here.
    if (++step >= 2) {
        step = 0;
        engine::Prefs::save();
    }
}

namespace {
std::function<void()>& quitHandler() {
    static std::function<void()> quit;
    return quit;
}
}  // namespace

void GameManager::setQuitHandler(std::function<void()> quit) {
    quitHandler() = std::move(quit);
}

void GameManager::quitApplication() {
    // Does nothing until a handler has been set.
    if (auto& quit = quitHandler()) quit();
}

// Saves the same four records that StartGame reads back; a record added to one belongs in the
// other too.
void GameManager::storeAllRecords() {
    auto& r = Records();
    JsonHelper::Save(CacheKey::PlayerData, r.PlayerData());
    JsonHelper::Save(CacheKey::MissionAndAchievement, r.MissionAndAchievement());
    JsonHelper::Save(CacheKey::PlayerMapInfo, r.PlayMapInfoData());
    JsonHelper::Save(CacheKey::OfflineProfitInfo, r.OfflineProfitData());
    if (!engine::Prefs::save()) engine::Log::error("the player records could not be saved");
}

// ---- reconnect handlers -------------------------------------------------------------------------

GameManager::HandlerId GameManager::addReconnectHandler(reconnectDelegate handler) {
    const HandlerId id = m_nextHandler.fetch_add(1);
    std::shared_ptr<const HandlerList> old = m_reconnectEvent.load();
    std::shared_ptr<const HandlerList> next;
    // Published lists are never changed: each round copies the list, edits the copy and swaps it
    // in. When another thread was faster, the exchange reloads old and the loop builds again from
    // that list. The handler is copied, not moved, because a round may repeat.
    do {
        auto list = std::make_shared<HandlerList>(*old);
        list->push_back({id, handler});
        next = std::move(list);
    } while (!m_reconnectEvent.compare_exchange_weak(old, next));
    return id;
}

void GameManager::removeReconnectHandler(HandlerId id) {
    std::shared_ptr<const HandlerList> old = m_reconnectEvent.load();
    std::shared_ptr<const HandlerList> next;
    do {
        auto list = std::make_shared<HandlerList>(*old);
        // An unknown id removes nothing and swaps in an equal list.
        std::erase_if(*list, [&](const Handler& h) { return h.id == id; });
        next = std::move(list);
    } while (!m_reconnectEvent.compare_exchange_weak(old, next));
}

size_t GameManager::reconnectHandlerCount() const {
    return m_reconnectEvent.load()->size();
}

// ---- application events -------------------------------------------------------------------------

void GameManager::onApplicationPause(bool paused) {
    // Going into the background needs no action; the work is done on return.
    if (paused) return;
    const GameHooks& hooks = GameHooks::instance();
    switch (hooks.runMapPanelState()) {
        // Without a run panel the player was away from a run, so offline profit is worked out. An
        // active run is paused instead, and an inactive panel is left alone.
        case GameHooks::RunPanel::None:
            Global::OfflineProfit();
            break;
        case GameHooks::RunPanel::Active:
            if (hooks.pauseRun) hooks.pauseRun();
            break;
        case GameHooks::RunPanel::Inactive:
            break;
    }
}

void GameManager::onApplicationQuit() {
    if (m_gamenet) m_gamenet->disconnect();
    if (m_launch) m_launch->disconnect();
}

void GameManager::onLowMemory() {
    if (auto& release = GameHooks::instance().releaseContentCache) release();
}

// ---- frame tick ---------------------------------------------------------------------------------

void GameManager::update() {
    // Each part is logged on its own when it throws, so a failing timer callback cannot stop the
    // connections, nor a failing connection the play counter.
    if (auto& timers = GameHooks::instance().tickPanelTimers) engine::Log::guard(timers);
    if (m_gamenet) engine::Log::guard([this] { m_gamenet->tick(); });
    if (m_launch) engine::Log::guard([this] { m_launch->tick(); });
    const int64_t now = engine::clock().nowMs();
    // Stands before the in-game test, so changed settings reach the disk outside the game as well.
    flushStore(now);
    const bool inGame = m_gamenet && m_gamenet->inGame();
    if (!inGame && !offline_) return;

    const int64_t e = now - m_starttime;
    // A clock set back makes the difference negative. That counts as a full interval and resets
    // the start, otherwise counting would stop until the clock caught up.
    if (e >= 0 && static_cast<double>(e) <= timeinterval) return;
    m_starttime = now;
    auto& offline = OfflineProfitData();
    // Adds 1 per pass however long the gap was: after ten intervals without a frame the count
    // still rises by one.
    offline.m_Time += 1;
    JsonHelper::Save(CacheKey::OfflineProfitInfo, offline);
    if (++savetime >= saveinterval) {
        savetime = 0;
        SendSaveToServer();
    }
}

void GameManager::flushStore(int64_t nowMs) {
    if (!engine::Prefs::store().hasUnsavedChanges()) {
        unsavedSince_.reset();
        return;
    }
    // The delay runs from the first frame that saw unsaved changes and later changes do not
    // restart it, so steady changes cannot put the write off indefinitely.
    if (!unsavedSince_) unsavedSince_ = nowMs;
    if (nowMs - *unsavedSince_ < kStoreDelayMs) return;
    // A failed write keeps its changes pending; the next try comes one delay later.
    unsavedSince_.reset();
    engine::Prefs::save();
}

// ---- level-up -----------------------------------------------------------------------------------

void PlayerControl::LevelUp() {
    auto& player = GameManager::PlayerData();
    // Raised before the hooks run, so the panel and the refresh see the new level.
    player.setLevel(player.Level() + 1);
    const GameHooks& hooks = GameHooks::instance();
    if (hooks.pushPanel) hooks.pushPanel(GameHooks::kPlayerLevelPanel);
    if (!hooks.mainScreenExists()) return;
    // Tests for equality so that the timer is started on reaching this level and not again at the
    // levels above it.
    if (player.Level() == GameConfigData::airdropOpenPlayerLv && hooks.startAirdropTimer) {
        hooks.startAirdropTimer(GameConfigData::mairdropInterval, GameConfigData::airdropInterval);
    }
    if (hooks.refreshPlayerInfo) hooks.refreshPlayerInfo();
}
