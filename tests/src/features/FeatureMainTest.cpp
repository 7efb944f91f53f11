// Tests the main screen's buttons for src/features through the real boot (offline): Tasks and
// Time Props open their panels, whose close brings the main screen back; Sign In and Lucky Spin
// need the game server and say so without one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Screen.h"
#include "src/base/GameText.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/features/FeatureCommon.h"
#include "src/features/UI_TaskPanel.h"
#include "src/features/UI_TimepropsPanel.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "tests/support/TempDir.h"

namespace {

class FeatureMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClock(&clock);
        engine::Prefs::open(dir / "prefs.db");
        engine::Prefs::setInt("language", static_cast<int32_t>(Language::English));
        engine::ui::Screen::setResolution(1080, 1920);
        Player::PlayerData pd;
        pd.setLevel(12);
        pd.guide = 1;
        pd.CatAllDataList = {{.Guid = 7, .Index = 0, .CatId = 3}};
        JsonHelper::Save(CacheKey::PlayerData, pd);
        boot({});
    }
    // Up to the main screen. With the servers, `options` names a launch address.
    void boot(cats::BootOptions options) {
        game = std::make_unique<cats::GameBoot>(options);
        ASSERT_TRUE(game->start()) << game->error();
        frames(2);
        for (int i = 0; i < 600 && !UI_Main::mInstance; ++i) frames(1);
        ASSERT_NE(UI_Main::mInstance, nullptr);
    }
    void TearDown() override {
        game.reset();
        engine::Prefs::close();
        engine::setClock(nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advanceSeconds(1.0 / 60.0);
            game->update(1.0f / 60.0f);
        }
    }
    static bool tipShown(const std::string& text) {
        if (!GlobalUI::Active) return false;
        for (auto* tip : GlobalUI::Active->gameObject().getComponentsInChildren<TopTips>())
            if (tip->playing() && tip->text() == text) return true;
        return false;
    }

    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir = temp_.path();
    engine::ManualClock clock;
    std::unique_ptr<cats::GameBoot> game;
};

TEST_F(FeatureMainTest, TasksAndTimePropsOpenAndCloseBackToTheMainScreen) {
    UI_Main& main = *UI_Main::mInstance;
    main.ClickTaskBtn();
    frames(30);
    ASSERT_NE(UI_TaskPanel::mInstance, nullptr);
    EXPECT_EQ(UIManager::Instance().current(), UI_TaskPanel::mInstance);
    EXPECT_FALSE(UI_TaskPanel::mInstance->m_DailyTask.empty());  // the table's tasks, fresh
    UI_TaskPanel::mInstance->ClickCloseBtn();
    frames(30);
    EXPECT_EQ(UIManager::Instance().current(), &main);
    // The side menu was closed: its dimmer stays away, else it eats the next tap.
    EXPECT_FALSE(main.m_CloseFunctionBtn->gameObject().activeSelf());

    // With the side menu open, the dimmer comes back with the menu.
    main.ClickFunctionBtn();
    main.ClickTaskBtn();
    frames(30);
    ASSERT_NE(UI_TaskPanel::mInstance, nullptr);
    EXPECT_FALSE(main.m_CloseFunctionBtn->gameObject().activeSelf());
    UI_TaskPanel::mInstance->ClickCloseBtn();
    frames(30);
    EXPECT_TRUE(main.m_CloseFunctionBtn->gameObject().activeSelf());
    main.ClickFunctionBtn();
    EXPECT_FALSE(main.m_CloseFunctionBtn->gameObject().activeSelf());

    main.ClickTimeBtn();
    frames(30);
    auto* props = dynamic_cast<UI_TimepropsPanel*>(UIManager::Instance().current());
    ASSERT_NE(props, nullptr);
    // Set by hand so that the last check can show that closing the panel clears it.
    GameConfigData::stopAuto = true;
    props->ClickCloseBtn();
    frames(30);
    EXPECT_EQ(UIManager::Instance().current(), &main);
    EXPECT_FALSE(GameConfigData::stopAuto);
}

TEST_F(FeatureMainTest, SignInAndSpinWithoutAServerSayThereIsNoNetwork) {
    // Without any game connection, and as the program plays offline: with the connection made but
    // no server address to give it (the launch server never answered).
    const std::filesystem::path dead = dir / "dead.json";
    std::ofstream(dead) << R"({"ip": "127.0.0.1", "port": 1})";
    for (const bool servers : {false, true}) {
        SCOPED_TRACE(servers ? "no game server address" : "no game connection");
        if (servers) {
            game.reset();
            boot({.configFile = dead.string(), .servers = true});
        }
        for (auto click : {&UI_Main::ClickSigninBtn, &UI_Main::ClickSpinBtn}) {
            UI_Main& main = *UI_Main::mInstance;
            (main.*click)();
            frames(30);
            EXPECT_TRUE(tipShown(cats::text::GetString(cats::features::kNoNetwork)));
            EXPECT_EQ(UIManager::Instance().current(), &main);
            frames(600);  // the tip is gone before the next button
        }
    }
}

}  // namespace
