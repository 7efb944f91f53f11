// Tests src/scenes/Boot.h: the game side starts headless on the built-in content, shows the main
// screen's frame with the player's cats, a welcome dialog that a click closes, and a top tip.
#include "src/scenes/Boot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/DrawList.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "src/base/GameText.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/platform/HouseAdPanel.h"
#include "src/player/JsonHelper.h"
#include "src/player/PlayerRecords.h"
#include "src/sound/SoundManager.h"
#include "src/ui/BasePanel.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/SysDialog.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "tests/support/TempDir.h"

namespace {

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClock(&clock_);
        engine::Prefs::open(dir_ / "prefs.db");
        Player::PlayerRecords::setCurrent(&records_);
        engine::ui::Screen::setResolution(1080, 1920);
    }
    void TearDown() override {
        Player::PlayerRecords::setCurrent(nullptr);
        engine::Prefs::close();
        engine::setClock(nullptr);
    }
    void frames(cats::GameBoot& game, int n) {
        for (int i = 0; i < n; ++i) game.update(1.0f / 60.0f);
    }

    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir_ = temp_.path();
    engine::ManualClock clock_;
    Player::PlayerRecords records_;
};

TEST_F(BootTest, ReadsTheStoredRecordsOpensTheMainScreenAndGreetsNobody) {
    Player::PlayerData stored;
    stored.CurGoldString = "12345";
    stored.CurDiamond = 42;
    stored.guide = 1;
    stored.CatAllDataList.push_back({});
    stored.CatAllDataList.back().Index = 2;
    stored.CatAllDataList.back().CatId = 3;
    JsonHelper::Save(CacheKey::PlayerData, stored);

    cats::GameBoot game;
    ASSERT_TRUE(game.start()) << game.error();
    frames(game, 30);
    ASSERT_NE(GameManager::Manager(), nullptr);
    EXPECT_TRUE(GameManager::Manager()->isOffline());
    EXPECT_EQ(GameManager::PlayerData().CurGoldString.substr(0, 3), "123");

    auto* main = UIManager::Instance().current();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(SoundManager::Active, nullptr);
    EXPECT_NE(SoundManager::Active->clip("music_main"), nullptr);
    // No welcome dialog and no tip of a later feature.
    ASSERT_NE(SysDialog::mInstance, nullptr);
    EXPECT_FALSE(SysDialog::mInstance->gameObject().activeInHierarchy());
    for (auto* tip : GlobalUI::Active->gameObject().getComponentsInChildren<TopTips>())
        EXPECT_FALSE(tip->playing()) << tip->text();

    engine::render::DrawList list;
    game.draw(list);
    EXPECT_GT(list.quads().size(), 40u);
    EXPECT_GT(list.texts().size(), 10u);

    // The records reach the store on the way out.
    GameManager::PlayerData().CurDiamond = 77;
    game.shutdown();
    EXPECT_EQ(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)->CurDiamond, 77);
}

// The screenshot tool's --panel: a UIForm panel goes on the stack; the house advert, an overlay
// of its own, plays its first clip over the main screen without being a panel; a name neither
// knows stops the start.
TEST_F(BootTest, APanelAskedForAtStartOpensOverTheMainScreenTheHouseAdvertToo) {
    Player::PlayerData stored;
    stored.guide = 1;
    JsonHelper::Save(CacheKey::PlayerData, stored);
    {
        cats::GameBoot game(cats::BootOptions{.panel = "ShopPanel"});
        ASSERT_TRUE(game.start()) << game.error();
        frames(game, 3);
        EXPECT_EQ(UIManager::Instance().current(),
                  UIManager::Instance().pooled(UIPanelType::SHOPPANEL));
        EXPECT_EQ(HouseAdPanel::mInstance, nullptr);
    }
    {
        cats::GameBoot game(cats::BootOptions{.panel = "HouseAdPanel"});
        ASSERT_TRUE(game.start()) << game.error();
        frames(game, 30);
        ASSERT_NE(HouseAdPanel::mInstance, nullptr);
        EXPECT_EQ(HouseAdPanel::mInstance->clip(), 0);
        EXPECT_FALSE(HouseAdPanel::mInstance->finished());
        EXPECT_TRUE(HouseAdPanel::mInstance->gameObject().activeInHierarchy());
        EXPECT_EQ(UIManager::Instance().current(),
                  UIManager::Instance().pooled(UIPanelType::MAINPANEL));
        engine::render::DrawList list;
        game.draw(list);
        bool countdown = false;
        for (const auto& t : list.texts())
            countdown |= list.text(t) == HouseAdPanel::mInstance->countdownText();
        EXPECT_TRUE(countdown);
    }
    EXPECT_EQ(HouseAdPanel::mInstance, nullptr);  // gone with its engine
    cats::GameBoot unknown(cats::BootOptions{.panel = "NoSuchPanel"});
    EXPECT_FALSE(unknown.start());
    EXPECT_EQ(unknown.error(), "there is no panel named \"NoSuchPanel\"");
}

TEST_F(BootTest, TallScreenKeepsBarsAtTheEdgesAndTheBackgroundCovering) {
    engine::ui::Screen::setResolution(1080, 2340);
    cats::GameBoot game;
    ASSERT_TRUE(game.start());
    frames(game, 3);
    engine::render::DrawList list;
    game.draw(list);                  // lays the canvases out
    auto* main = UI_Main::mInstance;  // a new player's guide overlay is the current panel
    ASSERT_NE(main, nullptr);
    EXPECT_NEAR(main->transform().localScale().x, 1920.0f / 2340.0f, 1e-3f);

    // The canvas is as tall as the reference and narrower.
    const auto canvas = engine::ui::RectTransform::of(*game.canvas())->worldBounds();
    EXPECT_NEAR(canvas.h, 1920.0f, 1.0f);
    EXPECT_NEAR(canvas.w, 1080.0f * 1920.0f / 2340.0f, 1.0f);
    auto bounds = [&](const char* path) {
        return engine::ui::RectTransform::of(main->transform().find(path)->gameObject())
            ->worldBounds();
    };
    const auto bg = bounds("Bg");
    EXPECT_LE(bg.y, canvas.y + 1.0f);
    EXPECT_GE(bg.bottom(), canvas.bottom() - 1.0f);
    EXPECT_LE(bg.x, canvas.x + 1.0f);
    EXPECT_GE(bg.right(), canvas.right() - 1.0f);
    // Without the edge adaptation the top bar would sit 190 units below the top.
    EXPECT_LT(bounds("TopBar").y - canvas.y, 40.0f);
    EXPECT_LT(canvas.bottom() - bounds("Bottom").bottom(), 40.0f);
}

}  // namespace

namespace {

// On a tablet and a landscape screen the curved top and bottom bars go on to the screen's edges
// in their own colours (the bar ends), with no flat step where the picture ends.
TEST_F(BootTest, WideScreensCarryTheBarsToTheEdges) {
    for (const auto& [w, h] : {std::pair{1440, 1920}, std::pair{1920, 1080}}) {
        engine::ui::Screen::setResolution(w, h);
        cats::GameBoot game;
        ASSERT_TRUE(game.start()) << game.error();
        frames(game, 3);
        engine::render::DrawList list;
        game.draw(list);
        auto* main = UI_Main::mInstance;
        ASSERT_NE(main, nullptr);
        const auto canvas = engine::ui::RectTransform::of(*game.canvas())->worldBounds();
        auto bounds = [&](const char* path) {
            engine::Transform* t = main->transform().find(path);
            EXPECT_NE(t, nullptr) << path;
            return engine::ui::RectTransform::of(t->gameObject())->worldBounds();
        };
        for (const char* bar : {"TopBar", "Bottom"}) {
            const auto picture = bounds((std::string(bar) + "/BarBg").c_str());
            const auto left = bounds((std::string(bar) + "/WingL").c_str());
            const auto right = bounds((std::string(bar) + "/WingR").c_str());
            // The ends meet the picture and reach past the screen's sides.
            EXPECT_NEAR(left.right(), picture.x, 1.0f) << w << "x" << h << " " << bar;
            EXPECT_NEAR(right.x, picture.right(), 1.0f) << w << "x" << h << " " << bar;
            EXPECT_LE(left.x, canvas.x) << w << "x" << h << " " << bar;
            EXPECT_GE(right.right(), canvas.right()) << w << "x" << h << " " << bar;
        }
    }
}

}  // namespace
