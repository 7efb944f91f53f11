// Tests src/core/GameManager.h: creation, process set-up values, the frame tick with its play
// counter and saves, the game phase, reconnect handlers, application events and the level-up.
//
// The server connections arrive with their own issue; here a scripted connection stands at the
// extension point GameManager drives (ServerLinks), so that "in game" can be switched on and off.
//
// Sections: scripted connections, creation and set-up, frame tick, game phase, reports and
// reconnects, application events and scenes, level-up.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/core/GameManager.h"
#include "src/core/Utility.h"
#include "src/player/JsonHelper.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableManager.h"
#include "src/tables/catData.h"
#include "src/tables/languageData.h"
#include "src/tables/playerData.h"
#include "tests/src/player/SpineFixture.h"

// ---- scripted connections -----------------------------------------------------------------------

namespace {

struct ScriptedGame : IGameConnection {
    bool entered = false;
    int ticks = 0, connects = 0, disconnects = 0;
    std::string ip;
    int32_t port = 0;
    std::vector<std::string>* order = nullptr;
    void tick() override {
        ++ticks;
        if (order) order->push_back("game");
    }
    bool inGame() const override { return entered; }
    void connectGame(const std::string& i, int32_t p) override {
        ++connects;
        ip = i;
        port = p;
    }
    void disconnect() override {
        ++disconnects;
        entered = false;
    }
};

struct ScriptedLaunch : ILaunchConnection {
    int ticks = 0, disconnects = 0;
    std::vector<std::string> reports;
    std::vector<std::string>* order = nullptr;
    void tick() override {
        ++ticks;
        if (order) order->push_back("launch");
    }
    void disconnect() override { ++disconnects; }
    void sendException(const std::string& name, const std::string&) override {
        reports.push_back(name);
    }
};

// Builds an engine with two registered scenes, installs the connection factories and send hooks,
// then creates the GameManager under test. The connections belong to whoever called the factory;
// the fixture keeps raw pointers to the latest pair, so they must not be used once their owner is
// gone.
class GameManagerTest : public spine_test::SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        engine_ = std::make_unique<engine::Engine>();
        for (const char* scene : {"Update", "Main"}) {
            engine_->scenes().registerScene(
                scene, [this, scene](engine::Scene&) { loadedScenes.push_back(scene); });
        }
        // The factories must stand before Create, because the manager asks for its connections
        // when it wakes; game and launch are still null until then.
        ServerLinks::instance().makeGameConnection = [this] {
            auto c = std::make_unique<ScriptedGame>();
            game = c.get();
            ++gameConnectionsMade;
            return c;
        };
        ServerLinks::instance().makeLaunchConnection = [this] {
            auto c = std::make_unique<ScriptedLaunch>();
            launch = c.get();
            return c;
        };
        // All three hooks write to one vector, so a test sees which sends happened and also their
        // order within a save.
        GameHooks::instance().sendPlayInfo = [this] { sent.push_back("playinfo"); };
        GameHooks::instance().sendTaskList = [this] { sent.push_back("tasks"); };
        GameHooks::instance().sendSaveInfo = [this] { sent.push_back("save"); };
        GameManager::Create();
        ASSERT_NE(GameManager::Manager(), nullptr);
    }
    void TearDown() override {
        // The engine goes first, while the members its callbacks write to still exist. Resetting
        // ServerLinks afterwards drops the factories that captured this fixture.
        engine_.reset();
        ServerLinks::instance() = ServerLinks{};
        SpineTest::TearDown();
    }

    // One frame of `ms` wall-clock milliseconds.
    void frame(int64_t ms) {
        // The clock moves before the step, so code run in the frame already reads the new time;
        // the other way round each count would come a frame late. The engine takes seconds: 100 ms
        // becomes 0.1.
        clock.advanceMs(ms);
        engine_->step(static_cast<float>(ms) / 1000.0f);
    }

    // Needs a live manager: between GotoUpdate and the next Create, Manager() is null and this
    // must not be called.
    GameManager& gm() { return *GameManager::Manager(); }

    std::unique_ptr<engine::Engine> engine_;
    ScriptedGame* game = nullptr;
    // Stands at 1 after SetUp, so a value of 2 proves that a second manager asked for its own
    // connection.
    int gameConnectionsMade = 0;
    ScriptedLaunch* launch = nullptr;
    std::vector<std::string> sent;
    std::vector<std::string> loadedScenes;
};

// ---- creation and set-up ------------------------------------------------------------------------

TEST(GameManagerSeedTest, SeedFromTheLocalClock) {
    engine::LocalDateTime t;
    t.day = 17;
    t.hour = 10;
    t.minute = 5;
    t.second = 7;
    EXPECT_EQ(GameManager::randomSeed(t, 250), 209107250);
    t.day = 31;  // 31 mod 15 = 1; the largest seed stays inside int32
    t.hour = 23;
    t.minute = 59;
    t.second = 59;
    EXPECT_EQ(GameManager::randomSeed(t, 999), (86400 + 86399) * 1000 + 999);
}

TEST_F(GameManagerTest, SecondCreateIsRefusedAndKeepsTheLiveObject) {
    GameManager* first = GameManager::Manager();
    engine::LogCapture log;
    GameManager::Create();
    EXPECT_TRUE(log.contains("GameManager instance != null"));
    EXPECT_EQ(GameManager::Manager(), first);
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_EQ(first->gameObject().name(), "_GameManager");
    EXPECT_EQ(first->gameObject().scene(), &engine_->scenes().dontDestroyOnLoadScene());
    EXPECT_TRUE(Utility::hasRunner());  // the general routine runner came with it
}

TEST_F(GameManagerTest, SoundFlagsDefaultToOnAndReadOnlyOneAsOn) {
    engine::Prefs::deleteKey("enableMusic");
    engine::Prefs::deleteKey("enableSF");
    GameManager::loadSoundFlags();
    EXPECT_TRUE(GameManager::enableMusic());
    EXPECT_TRUE(GameManager::enableSF());
    EXPECT_EQ(engine::Prefs::getInt("enableMusic"), 1);
    EXPECT_EQ(engine::Prefs::getInt("enableSF"), 1);

    engine::Prefs::setInt("enableMusic", 2);
    engine::Prefs::setInt("enableSF", 0);
    GameManager::loadSoundFlags();
    EXPECT_FALSE(GameManager::enableMusic());
    EXPECT_FALSE(GameManager::enableSF());

    GameManager::setEnableMusic(true);
    EXPECT_EQ(engine::Prefs::getInt("enableMusic"), 1);
    GameManager::setEnableSF(false);
    EXPECT_EQ(engine::Prefs::getInt("enableSF"), 0);
}

// ---- frame tick ---------------------------------------------------------------------------------

// The whole play loop on the real tables of the game: 600 counted seconds of frames.
TEST_F(GameManagerTest, SixHundredCountedSecondsOfPlay) {
    {
        engine::LogCapture log;
        TableManager::firstLoadTablesNow();
        TableManager::loadTablesNow();
        EXPECT_EQ(log.count(engine::LogKind::Error), 0u);
    }
    ASSERT_TRUE(TableManager::s_bFinish);
    ASSERT_NE(TableWrapper<catData>::Instance, nullptr);
    EXPECT_GE(TableWrapper<catData>::Instance->GetDictionary().size(), 40u);
    EXPECT_GE(TableWrapper<playerData>::Instance->GetDictionary().size(), 50u);

    gm().GameData().m_gameip = "127.0.0.1";
    gm().GameData().m_gameport = 7001;
    gm().StartGame();
    EXPECT_EQ(game->connects, 1);
    EXPECT_EQ(game->port, 7001);
    auto& offline = GameManager::OfflineProfitData();

    // Before the entry reply nothing counts, however long it takes.
    for (int i = 0; i < 200; ++i) frame(100);
    EXPECT_EQ(offline.m_Time, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(game->ticks, 200);  // the connections tick every frame all the same
    EXPECT_EQ(launch->ticks, 200);

    game->entered = true;
    struct SavePoint {
        int64_t counted;
        bool flushed;
    };
    std::vector<SavePoint> saves;
    const int64_t startMs = clock.nowMs();
    int frames = 0;
    while (offline.m_Time < 600 && frames < 100000) {
        const size_t before = sent.size();
        frame(100);
        ++frames;
        if (sent.size() != before) {
            saves.push_back({offline.m_Time, !engine::Prefs::store().hasUnsavedChanges()});
        }
    }
    ASSERT_EQ(offline.m_Time, 600);
    // The first frame in game counts at once (the last counted second is long past); then a
    // second counts only once more than 1000 ms have passed, so 100 ms frames count every 1100.
    EXPECT_EQ(clock.nowMs() - startMs, 100 + 599 * 1100);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].counted, 300);
    EXPECT_FALSE(saves[0].flushed);  // the second just counted waits for the store's next write
    EXPECT_EQ(saves[1].counted, 600);
    EXPECT_TRUE(saves[1].flushed);  // every second save flushes the store
    EXPECT_EQ(sent,
              (std::vector<std::string>{"playinfo", "tasks", "save", "playinfo", "tasks", "save"}));
    EXPECT_EQ(gm().savetime, 0);
    EXPECT_EQ(gm().step, 0);
    auto stored = JsonHelper::Read<Player::OfflineProfitInfo>(CacheKey::OfflineProfitInfo);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->m_Time, 600);

    // A gap of minutes is one second of play; a clock set back counts at once.
    frame(5 * 60 * 1000);
    EXPECT_EQ(offline.m_Time, 601);
    clock.setNowMs(clock.nowMs() - 3600 * 1000);
    frame(1);
    EXPECT_EQ(offline.m_Time, 602);
    frame(500);
    EXPECT_EQ(offline.m_Time, 602);

    // Dropping out of game stops the counter again.
    game->entered = false;
    for (int i = 0; i < 50; ++i) frame(1100);
    EXPECT_EQ(offline.m_Time, 602);
}

TEST_F(GameManagerTest, ChangedRecordsReachTheDiskASecondLaterInOneWrite) {
    frame(16);
    frame(1000);  // whatever the set-up changed
    ASSERT_FALSE(engine::Prefs::store().hasUnsavedChanges());
    // Changes over most of a second (out of game too: the start-up's records count as much) stay
    // in memory together, then go in one write.
    engine::Prefs::setString("account", "cat-lover");
    for (int i = 0; i < 9; ++i) {
        frame(100);
        GameManager::PlayerData().Exp = i;
        JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
        EXPECT_TRUE(engine::Prefs::store().hasUnsavedChanges()) << i;
    }
    frame(100);
    EXPECT_TRUE(engine::Prefs::store().hasUnsavedChanges());  // first seen 900 ms ago
    frame(100);
    EXPECT_FALSE(engine::Prefs::store().hasUnsavedChanges());
    engine::PrefsStore disk(engine::Prefs::store().file());
    EXPECT_EQ(disk.getString("account"), "cat-lover");
    EXPECT_NE(disk.getString("PlayerData").find("\"Exp\":8"), std::string::npos);
}

TEST_F(GameManagerTest, EachFrameTicksTimersThenGameThenLaunch) {
    std::vector<std::string> order;
    GameHooks::instance().tickPanelTimers = [&] { order.push_back("timers"); };
    game->order = &order;
    launch->order = &order;
    // Two frames show that the order repeats and is not just an effect of the first frame.
    frame(16);
    frame(16);
    EXPECT_EQ(order,
              (std::vector<std::string>{"timers", "game", "launch", "timers", "game", "launch"}));
}

TEST_F(GameManagerTest, AFailingPartOfTheFrameIsLoggedAndTheRestGoesOn) {
    auto& hooks = GameHooks::instance();
    hooks.tickPanelTimers = [] { throw std::runtime_error("timer callback failed"); };
    hooks.sendPlayInfo = [] { throw std::runtime_error("play info failed"); };
    game->entered = true;
    engine::LogCapture log;
    frame(1001);  // past one second of play, whichever test ran before in this process
    EXPECT_TRUE(log.contains("timer callback failed"));
    EXPECT_EQ(game->ticks, 1);
    EXPECT_EQ(launch->ticks, 1);
    EXPECT_EQ(GameManager::OfflineProfitData().m_Time, 1);

    gm().SendSaveToServer();
    gm().SendSaveToServer();
    EXPECT_TRUE(log.contains("play info failed"));
    EXPECT_EQ(sent, (std::vector<std::string>{"tasks", "save", "tasks", "save"}));
    EXPECT_FALSE(engine::Prefs::store().hasUnsavedChanges());  // the second save still flushed
}

// ---- game phase ---------------------------------------------------------------------------------

TEST_F(GameManagerTest, TestVersionFlagFromTheServerConfiguration) {
    // The fractions pin down the conversion: 0.7 is true, so the value is not truncated, and 0.5
    // is false, so it is not a plain test against zero. Numeric text counts like a number; other
    // text, a missing key and a null configuration give false.
    const std::pair<const char*, bool> cases[] = {
        {R"({"test":1})", true},   {R"({"test":"2"})", true},
        {R"({"test":0})", false},  {R"({"test":0.5})", false},
        {R"({"test":0.7})", true}, {R"({"test":"no"})", false},
        {R"({"other":1})", false}, {"null", false}};
    for (const auto& [conf, expected] : cases) {
        // The same manager serves all the cases, so the flag has to follow the current
        // configuration and not be remembered from an earlier call.
        gm().GameData().m_conf = engine::json::parse(conf);
        EXPECT_EQ(GameManager::isTestVersion(), expected) << conf;
    }
}

TEST_F(GameManagerTest, StartGameReadsTheStoredRecords) {
    Player::PlayerData stored;
    stored.setCurGold(BigGold::parse("12345678901234567890123"));
    stored.CurrentMaxLv = 7;
    JsonHelper::Save(CacheKey::PlayerData, stored);
    Player::PlayMapInfo map;
    map.m_freenum = 4;
    JsonHelper::Save(CacheKey::PlayerMapInfo, map);
    engine::Prefs::setString("MissionAndAchievement", "{broken");
    GameManager::PlayerInfoData().IsShowFreeCat = true;

    engine::LogCapture log;
    gm().StartGame();
    EXPECT_EQ(GameManager::PlayerData().CurGold().toString(), "12345678901234567890123");
    EXPECT_EQ(GameConfigData::currentMaxLv, 7);
    EXPECT_EQ(GameManager::PlayMapInfoData().m_freenum, 4);
    EXPECT_TRUE(GameManager::MissionAndAchievement().missionAndAchievementList.empty());
    EXPECT_TRUE(log.contains("MissionAndAchievement"));
    EXPECT_FALSE(GameManager::PlayerInfoData().IsShowFreeCat);  // the derived record starts empty
}

TEST_F(GameManagerTest, FinishGameFlushesAndGoesToTheMainScene) {
    // Leaves an unsaved change behind, so the check after FinishGame really observes a flush.
    engine::Prefs::setString("account", "cat-lover");
    gm().FinishGame();
    EXPECT_FALSE(engine::Prefs::store().hasUnsavedChanges());
    // The scene change is checked after a frame, since loading is carried out by the engine's
    // step.
    frame(16);
    EXPECT_EQ(loadedScenes, (std::vector<std::string>{"Main"}));
    EXPECT_EQ(GameManager::Manager()->gameObject().name(), "_GameManager");  // it survives
}

TEST_F(GameManagerTest, GotoUpdateStartsOverWithAFreshObject) {
    GameManager::PlayerData().Name = "old run";
    // Copies of the pointers, because the next Create overwrites the members. They are read before
    // the frame below, after which the old object can no longer be found.
    ScriptedGame* oldGame = game;
    ScriptedLaunch* oldLaunch = launch;
    gm().GotoUpdate();
    EXPECT_EQ(oldGame->disconnects, 1);
    EXPECT_EQ(oldLaunch->disconnects, 1);
    // Manager() is null as soon as GotoUpdate returns, before the next frame runs.
    EXPECT_EQ(GameManager::Manager(), nullptr);
    frame(16);
    EXPECT_EQ(loadedScenes, (std::vector<std::string>{"Update"}));
    EXPECT_EQ(engine::GameObject::find("_GameManager"), nullptr);

    GameManager::Create();  // what the update scene does
    ASSERT_NE(GameManager::Manager(), nullptr);
    EXPECT_EQ(gameConnectionsMade, 2);  // the new object wakes with new managers
    EXPECT_EQ(GameManager::PlayerData().Name, "");
}

TEST_F(GameManagerTest, ChangeLanguageRestartsOnlyForAnotherLanguage) {
    Global::CurrLanguage = Language::English;
    gm().ChangeLanguage(Language::English);
    EXPECT_NE(GameManager::Manager(), nullptr);
    gm().ChangeLanguage(Language::Vietnamese);
    EXPECT_EQ(GameManager::Manager(), nullptr);
    EXPECT_EQ(engine::Prefs::getInt("language", -1), 7);
    EXPECT_EQ(Global::CurrLanguage, Language::Vietnamese);
    // The language is static and would carry over into later tests in this process.
    Global::CurrLanguage = Language::ChineseSimplified;
}

// ---- reports and reconnects ---------------------------------------------------------------------

TEST_F(GameManagerTest, ErrorsAreReportedAtMostOncePerHundredSeconds) {
    // The first error opens a window of 100000 ms. "second" at 0 ms and "third" at 99999 ms fall
    // inside it and are dropped, not queued; "fourth" arrives at exactly 100000 ms and goes out. A
    // dropped error does not restart the window, or "fourth" would be lost too. Warnings are not
    // reported.
    engine::Log::error("first");
    engine::Log::warning("only a warning");
    engine::Log::error("second");
    clock.advanceMs(99'999);
    engine::Log::exception("third");
    clock.advanceMs(1);
    engine::Log::assertion("fourth");
    EXPECT_EQ(launch->reports, (std::vector<std::string>{"first", "fourth"}));
}

TEST_F(GameManagerTest, ReconnectHandlersCanChangeFromAnyThread) {
    int a = 0, b = 0;
    const auto ha = gm().addReconnectHandler([&] { ++a; });
    gm().addReconnectHandler([&] { ++b; });
    gm().TriggerReconnect();
    gm().removeReconnectHandler(ha);
    gm().TriggerReconnect();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 300; ++i) {
                const auto id = gm().addReconnectHandler([] {});
                if (i % 2 == 0) gm().removeReconnectHandler(id);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(gm().reconnectHandlerCount(), 1u + 4 * 150);
}

// ---- application events and scenes --------------------------------------------------------------

// The platform reports pause, resume and quit to the engine, which passes them on.
TEST_F(GameManagerTest, ResumeSendsTheOfflineReportOrPausesTheRun) {
    // Holds its own copy of the cat list, because the hook receives it by reference.
    struct Report {
        int32_t catid;
        std::vector<int32_t> cats;
        int64_t time;
    };
    std::vector<Report> reports;
    int pausedRuns = 0;
    auto& hooks = GameHooks::instance();
    hooks.sendOfflineProfit = [&](int32_t c, const std::vector<int32_t>& l, int64_t t) {
        reports.push_back({c, l, t});
    };
    hooks.pauseRun = [&] { ++pausedRuns; };

    engine_->applicationPaused(false);
    EXPECT_TRUE(reports.empty());  // empty board: nothing to report

    auto& player = GameManager::PlayerData();
    player.worshipCatid = 3;
    player.CatAllDataList.resize(2);
    player.CatAllDataList[0].CatId = 5;
    player.CatAllDataList[1].CatId = 2;
    player.CatAllDataList[1].IsBox = true;  // boxes count too
    GameManager::OfflineProfitData().m_Time = 42;
    // Going into pause sends nothing; the report belongs to the resume that follows.
    engine_->applicationPaused(true);
    EXPECT_TRUE(reports.empty());
    engine_->applicationPaused(false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].catid, 3);
    EXPECT_EQ(reports[0].cats, (std::vector<int32_t>{5, 2}));
    EXPECT_EQ(reports[0].time, 42);
    EXPECT_EQ(GameManager::OfflineProfitData().m_CatList, (std::vector<int32_t>{5, 2}));

    // The hook captures this variable by reference, so changing it switches the panel state
    // without installing the hook again.
    auto state = GameHooks::RunPanel::Active;
    hooks.runMapPanel = [&] { return state; };
    engine_->applicationPaused(false);
    EXPECT_EQ(pausedRuns, 1);
    state = GameHooks::RunPanel::Inactive;
    engine_->applicationPaused(false);
    EXPECT_EQ(pausedRuns, 1);
    // Still the one report from before: with the run panel present, a resume sends none, whether
    // the panel is active or inactive. Only the active panel pauses the run.
    EXPECT_EQ(reports.size(), 1u);

    engine_->applicationQuit();
    EXPECT_EQ(game->disconnects, 1);
    EXPECT_EQ(launch->disconnects, 1);
}

TEST_F(GameManagerTest, LoadedScenesGetADragThresholdForTheScreenDensity) {
    auto& ui = engine::ui::UiSystem::of(*engine_);
    const float before = engine::ui::Screen::dpi();
    // The threshold grows in proportion to density, 7 at 160 dpi: 320 / 160 * 7 = 14 and 480 / 160
    // * 7 = 21.
    for (const auto& [dpi, threshold] :
         {std::pair{320.0f, 14.0f}, {160.0f, 7.0f}, {480.0f, 21.0f}}) {
        // Set before the load, because the threshold is worked out when a scene has loaded.
        engine::ui::Screen::setDpi(dpi);
        engine_->scenes().loadScene("Main");
        frame(16);
        EXPECT_EQ(ui.events().dragThreshold(), threshold) << dpi;
    }
    // The density is global to the process, so the earlier value is put back for other tests.
    engine::ui::Screen::setDpi(before);
}

// ---- level-up -----------------------------------------------------------------------------------

TEST_F(GameManagerTest, LevelUp) {
    std::vector<int32_t> panels;
    std::vector<std::pair<int64_t, float>> airdropTimers;
    int refreshed = 0;
    auto& hooks = GameHooks::instance();
    hooks.pushPanel = [&](int32_t p) { panels.push_back(p); };
    hooks.startAirdropTimer = [&](int64_t id, float s) { airdropTimers.push_back({id, s}); };
    hooks.refreshPlayerInfo = [&] { ++refreshed; };
    // The player passes this level in the middle of the three level-ups, so the timer is tested
    // below, at and above it.
    GameConfigData::airdropOpenPlayerLv = 3;
    GameConfigData::airdropInterval = 90;

    PlayerControl::LevelUp();  // a stored 0 reads as 1
    EXPECT_EQ(GameManager::PlayerData().Level(), 2);
    EXPECT_EQ(panels, (std::vector<int32_t>{10}));
    EXPECT_EQ(refreshed, 0);  // no main screen

    // From here on the main screen counts as present, so just the two following level-ups refresh
    // it.
    hooks.hasMainScreen = [] { return true; };
    // This call goes from level 2 to 3 and starts the airdrop timer; the next goes from 3 to 4 and
    // must not start another.
    PlayerControl::LevelUp();
    PlayerControl::LevelUp();
    EXPECT_EQ(GameManager::PlayerData().Level(), 4);
    ASSERT_EQ(airdropTimers.size(), 1u);  // only on reaching the airdrop level
    EXPECT_EQ(airdropTimers[0].first, GameConfigData::mairdropInterval);
    EXPECT_EQ(airdropTimers[0].second, 90.0f);
    EXPECT_EQ(refreshed, 2);
}

}  // namespace
