// Tests the hand-offs after merges (src/board/GameManagerBoard.cpp) through the real boot
// (offline) with the real panels: the get-cat panel and the level-up panel, each shown once and
// one after the other, however the merges that call for them fall.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Screen.h"
#include "src/board/RewardPanels.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/UIManager.h"
#include "tests/support/TempDir.h"

namespace {

class HandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClock(&clock);
        engine::Prefs::open(dir / "prefs.db");
        engine::ui::Screen::setResolution(1080, 1920);
    }
    void TearDown() override {
        game.reset();
        engine::Prefs::close();
        engine::setClock(nullptr);
    }
    void boot(const Player::PlayerData& pd) {
        JsonHelper::Save(CacheKey::PlayerData, pd);
        game = std::make_unique<cats::GameBoot>();
        ASSERT_TRUE(game->start()) << game->error();
        frames(2);
        ASSERT_NE(UI_Main::mInstance, nullptr);
    }
    static bool open(UIPanelType kind) {
        BasePanel* p = UIManager::Instance().pooled(kind);
        return p && p->gameObject().activeInHierarchy();
    }
    // Frames, noting each hand-off panel as it opens and whether two were ever open together.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advanceSeconds(1.0 / 60.0);
            game->update(1.0f / 60.0f);
            const bool cat = open(UIPanelType::GETCATPANEL);
            const bool level = open(UIPanelType::PLAYERLVLPANEL);
            if (cat && !catOpen) shown.push_back("new cat");
            if (level && !levelOpen)
                shown.push_back("level " + std::to_string(UI_PlayerLvlPanel::shownLevel()));
            both = both || (cat && level);
            catOpen = cat;
            levelOpen = level;
        }
    }
    // The player takes what the open hand-off offers.
    void collect() {
        auto& ui = UIManager::Instance();
        if (levelOpen)
            static_cast<UI_PlayerLvlPanel*>(ui.pooled(UIPanelType::PLAYERLVLPANEL))->ClickGetBtn();
        else if (catOpen)
            static_cast<UI_GetCatPanel*>(ui.pooled(UIPanelType::GETCATPANEL))->clickExitBtn();
    }

    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir = temp_.path();
    engine::ManualClock clock;
    std::unique_ptr<cats::GameBoot> game;
    bool catOpen = false, levelOpen = false, both = false;
    std::vector<std::string> shown;
};

TEST_F(HandOffTest, EachHandOffShowsOnceInTheOrderItFellDue) {
    // Level 10 needs 370; a level-8 merge gives 51, a level-9 merge 77 and the first level-10 cat.
    struct Case {
        const char* name;
        int32_t exp;
        bool eightsFirst;  // the level-8 pair merges first, then the level-9 pair
        int gap;           // frames between the two merges
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"one merge makes the new cat and fills the level",
         370 - 77 - 51,
         false,
         10,
         {"new cat", "level 11"}},
        {"two merges at once", 370 - 51, true, 10, {"new cat", "level 11"}},
        {"the new cat comes while the level-up shows", 370 - 51, true, 60, {"level 11", "new cat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        catOpen = levelOpen = both = false;
        shown.clear();
        Player::PlayerData pd;
        pd.setLevel(10);
        pd.guide = 1;
        pd.Exp = c.exp;
        pd.CurrentMaxLv = 9;
        pd.CatAllDataList = {{.Guid = 7, .Index = 0, .CatId = c.eightsFirst ? 8 : 9},
                             {.Guid = 8, .Index = 1, .CatId = c.eightsFirst ? 8 : 9},
                             {.Guid = 9, .Index = 2, .CatId = c.eightsFirst ? 9 : 8},
                             {.Guid = 10, .Index = 3, .CatId = c.eightsFirst ? 9 : 8}};
        boot(pd);
        UI_Main& main = *UI_Main::mInstance;
        ASSERT_TRUE(main.Compound(0, 1));
        frames(c.gap);
        ASSERT_TRUE(main.Compound(2, 3));
        frames(120);
        for (int i = 0; i < 4; ++i) {
            collect();
            frames(120);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(both);
        EXPECT_EQ(GameManager::PlayerData().Level(), 11);
        EXPECT_EQ(GameManager::PlayerData().CurrentMaxLv, 10);
        EXPECT_FALSE(GameConfigData::mIsGetNewCat);
        EXPECT_EQ(UIManager::Instance().current(), &main);
        EXPECT_FALSE(GameConfigData::stopAuto);
    }
}

}  // namespace
