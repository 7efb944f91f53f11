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
#include "src/core/GameManager.h"
#include "src/core/GameText.h"
#include "src/core/Global.h"
#include "src/player/PlayerRecords.h"
#include "src/scenes/MainFrame.h"
#include "src/sound/SoundManager.h"
#include "src/ui/BasePanel.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/SysDialog.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"

namespace {

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("cats_boot_" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir_);
        engine::setClock(&clock_);
        engine::Prefs::open(dir_ / "prefs.db");
        Player::PlayerRecords::SetCurrent(&records_);
        engine::ui::Screen::setResolution(1080, 1920);
    }
    void TearDown() override {
        Player::PlayerRecords::SetCurrent(nullptr);
        engine::Prefs::close();
        engine::setClock(nullptr);
        std::filesystem::remove_all(dir_);
    }
    void frames(cats::GameBoot& game, int n) {
        for (int i = 0; i < n; ++i) game.update(1.0f / 60.0f);
    }

    std::filesystem::path dir_;
    engine::ManualClock clock_;
    Player::PlayerRecords records_;
};

TEST_F(BootTest, OpensTheMainFrameWithDialogAndTipAndAClickClosesTheDialog) {
    auto& pd = GameManager::PlayerData();
    pd.CurGoldString = "12345";
    pd.CurDiamond = 42;
    pd.CatAllDataList.push_back({});
    pd.CatAllDataList.back().Index = 2;
    pd.CatAllDataList.back().CatId = 3;

    cats::GameBoot game;
    ASSERT_TRUE(game.start());
    frames(game, 30);

    auto* main = dynamic_cast<MainFrame*>(UIManager::Instance().current());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_GoldNum->text(), "12K");  // the currency text
    EXPECT_EQ(main->m_DiamondNum->text(), "42");
    EXPECT_EQ(main->m_Level->text(), "1");
    // The cat of the record sits in its cell.
    engine::Transform* cell = main->m_GridPanelUI->transform().child(2)->find("Pos");
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->childCount(), 1u);
    EXPECT_EQ(cell->child(0)->gameObject().getComponent<engine::ui::Image>()->sprite(),
              "cats/cat_03.svg");

    ASSERT_NE(SoundManager::Active, nullptr);
    EXPECT_NE(SoundManager::Active->clip("music_main"), nullptr);
    EXPECT_NE(SoundManager::Active->clip("click"), nullptr);

    SysDialog* dialog = SysDialog::mInstance;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->gameObject().activeInHierarchy());
    EXPECT_EQ(dialog->m_Des->text(), GameText::GetString(40061));
    bool tipShown = false;
    for (auto* tip : GlobalUI::Active->gameObject().getComponentsInChildren<TopTips>())
        tipShown |= tip->text() == GameText::GetString(40104);
    EXPECT_TRUE(tipShown);

    engine::render::DrawList list;
    game.draw(list);
    EXPECT_GT(list.quads().size(), 40u);
    EXPECT_GT(list.texts().size(), 10u);

    // A press and release on the OK button's centre, in layout coordinates.
    const auto bounds =
        engine::ui::RectTransform::of(dialog->m_OneOkBtn->gameObject())->worldBounds();
    engine::render::InputEvent e;
    e.pos = {bounds.x + bounds.w / 2, bounds.y + bounds.h / 2};
    e.type = engine::render::InputEvent::Type::PointerDown;
    game.input(e);
    e.type = engine::render::InputEvent::Type::PointerUp;
    game.input(e);
    EXPECT_FALSE(dialog->gameObject().activeInHierarchy());

    // Money changes anywhere refresh the counters.
    Global::AddGold("9000000");
    EXPECT_EQ(main->m_GoldNum->text(), Global::SetCurrencyShow("9012345"));
    EXPECT_NE(main->m_GoldNum->text(), "12K");

    // The panel timers run with the frames.
    std::vector<int64_t> heard;
    game.timers().SetTimer(
        -8, 2, MyTimer::CountdownCallback(main, [&](int64_t s, int64_t) { heard.push_back(s); }));
    frames(game, 130);
    EXPECT_EQ(heard, (std::vector<int64_t>{2, 1, 0}));
}

TEST_F(BootTest, TallScreenKeepsBarsAtTheEdgesAndTheBackgroundCovering) {
    engine::ui::Screen::setResolution(1080, 2340);
    cats::BootOptions quiet;
    quiet.welcomeDialog = false;
    quiet.welcomeTip = false;
    cats::GameBoot game(quiet);
    ASSERT_TRUE(game.start());
    frames(game, 3);
    engine::render::DrawList list;
    game.draw(list);  // lays the canvases out
    auto* main = UIManager::Instance().current();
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
