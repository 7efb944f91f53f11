// Tests src/board/UI_Main.h through the real boot: the main screen on the real templates and
// tables, headless, on the manual clock. A new player's start, the one-click offer and its prices,
// income, the counters' room for long numbers, the free-box and UFO cycles and their restart by a
// rebuild, auto merge, locked and later buttons, the language.
// Sections: fixture, buying and income, timed events, auto merge and speed-up, menus and buttons,
// tips and language.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/render/SoftCanvas.h"
#include "engine/render/Text.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameText.h"
#include "src/board/AutoMerge.h"
#include "src/board/BoardArt.h"
#include "src/board/BoostPanels.h"
#include "src/board/MoveCat.h"
#include "src/board/UI_CatItem.h"
#include "src/board/UI_GridPanel.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/servers/NetGameManager.h"
#include "src/shop/ShopRules.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/tables/catData.h"
#include "src/tables/playerData.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/SysDialog.h"
#include "src/ui/TopTips.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "tests/support/BootedGameTest.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------

struct Cat {
    // The board cell, counted from 0, and the cat's id. Initialisers use this order: {2, 3} is cat
    // 3 in cell 2.
    int32_t index, catId;
    // A closed box takes up a cell but earns nothing until it is opened.
    bool box = false;
};

class MainScreenTest : public BootedGameTest {
protected:
    // A stored record to start from; the boot reads it as a returning player's.
    static void store(std::vector<Cat> cats, int32_t level = 1, const char* gold = "0",
                      int32_t guide = 1) {
        Player::PlayerData pd;
        pd.setLevel(level);
        pd.CurGoldString = gold;
        pd.guide = guide;
        for (const Cat& c : cats) {
            Player::CatAllData r;
            r.Guid = Global::GenerateId();
            r.Index = c.index;
            r.CatId = c.catId;
            r.IsBox = c.box;
            r.BoxType = 1;
            pd.CatAllDataList.push_back(r);
            pd.CurrentMaxLv = std::max(pd.CurrentMaxLv, c.catId);
        }
        JsonHelper::Save(CacheKey::PlayerData, pd);
    }

    UI_Main& boot() {
        startGame();
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form.
        EXPECT_NE(UI_Main::mInstance, nullptr);
        return *UI_Main::mInstance;
    }

    // With CATS_SHOTS set, the frame as drawn goes to a PNG in that folder (to look at).
    void shot(const char* name) {
        const char* folder = std::getenv("CATS_SHOTS");
        if (!folder) return;
        engine::render::SoftwareBackend backend({540, 960});
        engine::render::DrawList list;
        game_->draw(list);
        const auto size = engine::ui::UiSystem::of(game_->engine()).layoutSize();
        backend.setLayoutSize(size.x, size.y);
        backend.beginFrame();
        backend.submit(list);
        backend.endFrame();
        EXPECT_TRUE(backend.screenshot((std::filesystem::path(folder) / name).string()));
    }

    // Collects the texts of the tips now on screen. Tips are queued and appear over the following
    // frames, so tests run some frames between the action and this call.
    static std::vector<std::string> tipsShown() {
        std::vector<std::string> out;
        if (!GlobalUI::Active) return out;
        for (auto* tip : GlobalUI::Active->gameObject().getComponentsInChildren<TopTips>())
            if (tip->playing()) out.push_back(tip->text());
        return out;
    }
    static bool tipShown(const std::string& text) {
        for (const auto& t : tipsShown())
            if (t == text) return true;
        return false;
    }
    // Counts either open cats or closed boxes of one id, not both together: the flag has to match
    // exactly.
    static int32_t count(int32_t catId, bool boxes = false) {
        int32_t n = 0;
        for (const auto& r : GameManager::PlayerData().CatAllDataList)
            n += r.CatId == catId && r.IsBox == boxes;
        return n;
    }
};

// ---- buying and income --------------------------------------------------------------------------

TEST_F(MainScreenTest, ANewPlayerGetsTheFirstCatAndAHundredGoldAndNoPopUps) {
    UI_Main& main = boot();
    const auto& pd = GameManager::PlayerData();
    ASSERT_EQ(pd.CatAllDataList.size(), 1u);
    EXPECT_EQ(pd.CatAllDataList[0].CatId, 1);
    EXPECT_EQ(pd.CatAllDataList[0].Index, 0);
    EXPECT_FALSE(pd.CatAllDataList[0].IsBox);
    EXPECT_EQ(pd.CurGoldString, "100");
    EXPECT_EQ(main.m_GoldNum->text(), "100");
    ASSERT_NE(main.gridPanel(), nullptr);
    EXPECT_NE(main.gridPanel()->viewAt(0), nullptr);
    // The offer is cat 1 at its table price.
    ASSERT_NE(main.oneKeyBuyCatdata, nullptr);
    EXPECT_EQ(main.oneKeyBuyCatdata->ID, 1);
    EXPECT_EQ(main.m_OneKeyBuyCatPrice, main.oneKeyBuyCatdata->PriceGold);
    // Nothing of a later feature greets a new player.
    EXPECT_FALSE(SysDialog::mInstance->gameObject().activeInHierarchy());
    EXPECT_TRUE(tipsShown().empty());
    EXPECT_FALSE(main.m_ClearBtn->gameObject().activeSelf());
    EXPECT_FALSE(main.ufoFlying());
    // The record is in the store at once.
    EXPECT_EQ(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)->CatAllDataList.size(),
              1u);
}

TEST_F(MainScreenTest, BuyingPaysTheOfferedPriceAndEachPurchaseRaisesIt) {
    store({{0, 1}});
    UI_Main& main = boot();
    auto& pd = GameManager::PlayerData();
    const catData& row = *TableWrapper<catData>::Instance->GetData(1);

    std::vector<std::string> prices;
    for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(main.oneKeyBuyCatdata->ID, 1) << n;
        const std::string price = main.m_OneKeyBuyCatPrice;
        // The price compounds with the purchases so far.
        EXPECT_EQ(price, Global::Calculationresults(BigGold::parse(row.PriceGold),
                                                    std::pow(row.PriceGoldGowthFactor, n))
                             .toString());
        prices.push_back(price);
        pd.CurGoldString = price;  // exactly the price
        main.ClickBuyBtn();
        EXPECT_EQ(pd.CurGoldString, "0") << n;
        EXPECT_EQ(pd.ShopBuyNumList.at(0), n + 1);
        EXPECT_EQ(count(1), n + 2);
        EXPECT_EQ(main.m_BuyCatGold->text(), Global::SetCurrencyShow(main.m_OneKeyBuyCatPrice));
    }
    EXPECT_LT(BigGold::parse(prices[0]), BigGold::parse(prices[3]));

    // Not enough gold: a tip, nothing changes.
    pd.CurGoldString = "1";
    main.ClickBuyBtn();
    EXPECT_EQ(count(1), 5);
    EXPECT_EQ(pd.CurGoldString, "1");
    frames(2);
    EXPECT_TRUE(tipShown(cats::text::GetString(UI_Main::kNotEnoughGold)));

    // A full board: a tip, nothing is paid.
    const int32_t cells = TableWrapper<playerData>::Instance->GetData(1)->SpaceNum;
    pd.CurGoldString = "999999999999";
    while (static_cast<int32_t>(pd.CatAllDataList.size()) < cells) main.ClickBuyBtn();
    const std::string before = pd.CurGoldString;
    main.ClickBuyBtn();
    EXPECT_EQ(static_cast<int32_t>(pd.CatAllDataList.size()), cells);
    EXPECT_EQ(pd.CurGoldString, before);
    frames(10);
    EXPECT_TRUE(tipShown(cats::text::GetString(UI_Main::kBoardFull)));
}

// A sale's coins burst out over the delete area and land on the gold counter; the offline
// payout's burst still starts from its own place afterwards.
TEST_F(MainScreenTest, ASalesCoinsFlyFromTheDeleteAreaToTheGoldCounter) {
    store({{0, 3}, {1, 1}});
    UI_Main& main = boot();
    UICurrencyCollect* burst = main.m_EffectsObj;
    ASSERT_TRUE(burst && burst->target && main.m_DeleteObj);
    const engine::Vec3 home = burst->startPos();
    const auto worldOf = [](engine::GameObject& go) {
        engine::ui::UiSystem::of(engine::Engine::instance()).layout();
        const auto b = engine::ui::RectTransform::of(go)->worldBounds();
        return engine::ui::Point{b.x + b.w / 2, b.y + b.h / 2};
    };
    const engine::ui::Point bin = worldOf(*main.m_DeleteObj);
    const engine::ui::Point counter = worldOf(*burst->target);

    ASSERT_TRUE(main.gridPanel()->sellRecord(main.gridPanel()->recordAt(0)->Guid));
    ASSERT_TRUE(burst->isPlaying());
    engine::GameObject* holder = burst->holder();
    ASSERT_TRUE(holder);
    const engine::Vec3 start = holder->transform().position();
    EXPECT_NEAR(start.x, bin.x, 2.0f);
    EXPECT_NEAR(start.y, bin.y, 2.0f);
    frames(63);  // burst, pause, most of the flight
    ASSERT_TRUE(burst->isPlaying());
    for (engine::Transform* coin : holder->transform().children()) {
        const engine::Vec3 at = coin->position();
        EXPECT_LT(std::hypot(at.x - counter.x, at.y - counter.y),
                  0.2f * std::hypot(bin.x - counter.x, bin.y - counter.y));
    }
    frames(20);
    EXPECT_FALSE(burst->isPlaying());
    EXPECT_EQ(burst->startPos(), home);
}

TEST_F(MainScreenTest, TheOfferAndTheSpeedUpBonusFollowTheChangesThatMoveThem) {
    store({{0, 8}}, 8, "999999999999");
    UI_Main& main = boot();
    auto& pd = GameManager::PlayerData();
    pd.CurDiamond = 100;
    // The offer is drawn; here it is a cat the Shop sells for gold.
    for (int32_t id = 1; id <= 5; ++id) {
        const catData* c = TableWrapper<catData>::Instance->GetData(id);
        if (ShopRules::PayType(*c) == ShopPayType::Gold) main.oneKeyBuyCatdata = c;
    }
    ASSERT_EQ(ShopRules::PayType(*main.oneKeyBuyCatdata), ShopPayType::Gold);
    main.ShowOneKeyBuyCatdata(false);
    const catData& row = *main.oneKeyBuyCatdata;
    const std::string before = main.m_BuyCatGold->text();

    // The same cat bought in the Shop: the button shows the raised price at once, and charges it.
    ASSERT_EQ(ShopRules::BuyCat(row), ShopBuyResult::Bought);
    const std::string raised = Global::getCatPrice(row).toString();
    EXPECT_NE(Global::SetCurrencyShow(raised), before);
    EXPECT_EQ(main.m_BuyCatGold->text(), Global::SetCurrencyShow(raised));
    const BigGold gold = pd.CurGold();
    main.ClickBuyBtn();
    EXPECT_EQ(pd.CurGold(), gold - BigGold::parse(raised));

    // The ×2 bought from its panel (diamonds, then the advert): the bonus line says so while it
    // runs, and goes back when it ends.
    const std::string plain = main.m_SpeedUp->text();
    EXPECT_EQ(plain, pd.ProfitSpeedUpString());
    main.ClickSpeedUpBtn();
    frames(30);
    auto* panel = dynamic_cast<UI_SpeedUpPanel*>(UIManager::Instance().current());
    ASSERT_NE(panel, nullptr);
    panel->ClickGetBtn();
    frames(2);
    ASSERT_GT(pd.ProfitSpeedUp, 1.0);
    EXPECT_EQ(main.m_SpeedUp->text(), pd.ProfitSpeedUpString());
    EXPECT_NE(main.m_SpeedUp->text(), plain);
    // A countdown ticks on the first frame past each second (a frame's overshoot is dropped),
    // so at 60 frames a second it runs a frame long every second.
    seconds(static_cast<double>(pd.SpeedUpAllTime) * 61.0 / 60.0 + 3);
    EXPECT_EQ(pd.ProfitSpeedUp, 1.0);
    EXPECT_EQ(main.m_SpeedUp->text(), plain);
}

TEST_F(MainScreenTest, GoldRisesByTheIncomeEverySecondAndIsStored) {
    store({{0, 3}, {1, 5}, {2, 2, true}});
    UI_Main& main = boot();
    auto& pd = GameManager::PlayerData();
    const std::string perSecond = pd.FinalProfitOneSec();
    // Open cats earn, closed boxes do not.
    const int64_t expected = TableWrapper<catData>::Instance->GetData(3)->ProduceGoldPreSecond +
                             TableWrapper<catData>::Instance->GetData(5)->ProduceGoldPreSecond;
    EXPECT_EQ(perSecond, std::to_string(expected));
    const BigGold start = pd.CurGold();
    seconds(5.5);  // five credits, whatever the phase of the timer
    EXPECT_EQ(pd.CurGold().toString(), (start + BigGold::parse(perSecond) * 5).toString());
    EXPECT_EQ(main.m_ProduceGoldPreSecond->text(),
              "+" + Global::SetCurrencyShow(perSecond) + cats::text::GetString(40035));
    EXPECT_EQ(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)->CurGoldString,
              pd.CurGoldString);
    EXPECT_EQ(main.m_GoldNum->text(), Global::SetCurrencyShow(pd.CurGoldString));
}

// Mid-game gold and diamonds run long: each counter's text fits its own pill (shrinking when it
// must) and no pill, icon or text of the top bar runs into its neighbour.
TEST_F(MainScreenTest, LongCountersStayInsideTheirPillsAndClearOfTheNextIcon) {
    UI_Main& main = boot();
    ASSERT_TRUE(engine::render::FontCache::instance().available());
    engine::Transform& bar = *main.gameObject().transform().find("TopBar");
    const auto box = [&](const char* path) {
        engine::Transform* t = bar.find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? engine::ui::RectTransform::of(t->gameObject())->worldBounds()
                 : engine::render::Rect{};
    };
    const auto meets = [](const engine::render::Rect& a, const engine::render::Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    // The glyphs as drawn: centred in the text's rect at the size best fit gives them.
    const auto ink = [](engine::ui::Text& text) {
        const auto r = text.rectTransform().worldBounds();
        engine::render::TextLayout l;
        engine::render::FontCache::instance().layout(text.text(), text.style(), r.w, r.h, l);
        return engine::render::Rect{r.x + (r.w - l.width) / 2, r.y + (r.h - l.height) / 2, l.width,
                                    l.height};
    };
    const auto inside = [](const engine::render::Rect& in, const engine::render::Rect& out) {
        return in.x >= out.x && in.x + in.w <= out.x + out.w && in.y >= out.y &&
               in.y + in.h <= out.y + out.h;
    };
    const std::pair<const char*, int64_t> cases[] = {
        {"100", 0},
        {"9999999", 99999},                                    // "9999K"
        {"999999999999999999999999999999", 9999999},           // "999999H"
        {"99999999999999999999999999999999999999", 999999999}  // past the last suffix
    };
    auto& pd = GameManager::PlayerData();
    for (const auto& [gold, diamonds] : cases) {
        SCOPED_TRACE(gold);
        pd.setCurGold(BigGold::parse(gold));
        pd.CurDiamond = 0;
        Global::AddDiamond(static_cast<int32_t>(std::min<int64_t>(diamonds, INT32_MAX)));
        engine::ui::UiSystem::of(game_->engine()).layout();
        EXPECT_EQ(main.m_GoldNum->text(), Global::SetCurrencyShow(BigGold::parse(gold)));
        const auto goldInk = ink(*main.m_GoldNum), diamondInk = ink(*main.m_DiamondNum);
        EXPECT_TRUE(inside(goldInk, box("Gold"))) << goldInk.x << " + " << goldInk.w;
        EXPECT_TRUE(inside(diamondInk, box("Diamond"))) << diamondInk.x << " + " << diamondInk.w;
        EXPECT_FALSE(meets(goldInk, box("Diamond/Icon")));
        EXPECT_FALSE(meets(goldInk, box("Gold/Icon")));
        EXPECT_FALSE(meets(diamondInk, box("Diamond/Icon")));
    }
    EXPECT_FALSE(meets(box("Gold"), box("Diamond/Icon")));
    EXPECT_FALSE(meets(box("Gold/Icon"), box("CurrentCat")));
    EXPECT_LE(box("Diamond").x + box("Diamond").w, 1080);
}

// ---- timed events -------------------------------------------------------------------------------

TEST_F(MainScreenTest, FreeBoxesAndTheUfoComeAFullIntervalAfterEveryRebuild) {
    store({{0, 1}}, 5);
    UI_Main& main = boot();
    const float box = GameConfigData::freeRoleBoxInterval;
    const float ufo = GameConfigData::airdropInterval;
    const float show = GameConfigData::airdropShow;
    ASSERT_GT(box, 2.0f);
    ASSERT_GT(ufo, box);
    ASSERT_GE(GameManager::PlayerData().Level(), GameConfigData::airdropOpenPlayerLv);

    seconds(box - 1.0);
    EXPECT_EQ(GameManager::PlayerData().CatAllDataList.size(), 1u);
    // A rebuild restarts the cycles from their full durations.
    main.RefreshCatData();
    seconds(box - 1.0);
    EXPECT_EQ(GameManager::PlayerData().CatAllDataList.size(), 1u);
    seconds(1.5);
    ASSERT_EQ(GameManager::PlayerData().CatAllDataList.size(), 2u);
    const auto& boxRecord = GameManager::PlayerData().CatAllDataList.back();
    EXPECT_TRUE(boxRecord.IsBox);
    EXPECT_EQ(boxRecord.BoxType, 1);
    EXPECT_EQ(boxRecord.Index, 1);  // the lowest empty cell

    // The UFO: airdropInterval after the last rebuild, for airdropShow seconds, then again.
    EXPECT_FALSE(main.ufoFlying());
    const double sinceRebuild = box + 0.5;
    seconds(ufo - sinceRebuild - 1.0);
    EXPECT_FALSE(main.ufoFlying());
    seconds(1.5);
    EXPECT_TRUE(main.ufoFlying());
    seconds(show - 1.0);
    EXPECT_TRUE(main.ufoFlying());
    seconds(1.5);
    EXPECT_FALSE(main.ufoFlying());
}

TEST_F(MainScreenTest, TheUfoStaysAwayBelowItsLevelAndBeforeTheFirstMerge) {
    store({{0, 1}}, 1);
    UI_Main& main = boot();
    ASSERT_GT(GameConfigData::airdropOpenPlayerLv, 1);
    seconds(GameConfigData::airdropInterval + 2.0);
    EXPECT_FALSE(main.ufoFlying());
    // Its arrival does nothing for a player who has not merged yet.
    GameManager::PlayerData().guide = 0;
    main.Catufo();
    EXPECT_FALSE(main.ufoFlying());
    GameManager::PlayerData().guide = 1;
    main.Catufo();
    EXPECT_TRUE(main.ufoFlying());
}

// ---- auto merge and speed-up --------------------------------------------------------------------

TEST_F(MainScreenTest, AutoMergeTakesTheLowestPairAndLeavesDraggedAndTopLevelCatsAlone) {
    const int32_t top = 40;  // the tables' top cat level
    store({{0, 3}, {1, 2}, {2, 3}, {3, 2}, {4, 2}, {5, top}, {6, top}}, 12);
    UI_Main& main = boot();
    auto& pd = GameManager::PlayerData();
    ASSERT_EQ(GameConfigData::maxCatLv, top);

    // The dragged cell's cat is no candidate: of the three level-2 cats, 3 and 4 pair up.
    pd.OnDragName = "1";
    auto pair = main.nextAutoPair();
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(*pair, std::make_pair(3, 4));
    pd.OnDragName.clear();
    EXPECT_EQ(main.nextAutoPair(), std::make_pair(1, 3));

    // Running: level 2 first (cells 1 and 3), then the new 3 with a 3, and so on upwards; the
    // top-level pair never merges.
    pd.AutoAllTime = 600;
    std::vector<std::vector<int32_t>> levels;
    for (int step = 0; step < 12; ++step) {
        seconds(1.0);
        std::vector<int32_t> ids;
        for (const auto& r : pd.CatAllDataList) ids.push_back(r.CatId);
        std::sort(ids.begin(), ids.end());
        if (levels.empty() || levels.back() != ids) levels.push_back(ids);
    }
    ASSERT_GE(levels.size(), 3u);
    EXPECT_EQ(levels[1], (std::vector<int32_t>{2, 3, 3, 3, top, top}));  // a 2 + 2
    EXPECT_EQ(levels[2], (std::vector<int32_t>{2, 3, 4, top, top}));     // then a 3 + 3
    EXPECT_EQ(count(top), 2);
    EXPECT_FALSE(main.nextAutoPair().has_value());  // 2, 3, 4: nothing left below the top
}

TEST_F(MainScreenTest, AnAutoMergeRunStillWaitingWhenItsScreenGoesLeavesTheBoardAlone) {
    store({{0, 2}, {1, 2}}, 12);
    UI_Main& main = boot();
    GameManager::PlayerData().AutoAllTime = 600;
    main.isAuto = true;  // a merge in flight: the run waits before it looks at the board
    main.Auto();
    engine::destroy(&main.gameObject());
    seconds(AutoMerge::kWait + 1.0);
    EXPECT_EQ(UI_Main::mInstance, nullptr);
    EXPECT_EQ(count(2), 2);
    EXPECT_EQ(count(3), 0);
}

TEST_F(MainScreenTest, AutoMergeNeedsItsTimeAndASlidingCatCannotBeGrabbed) {
    store({{0, 2}, {1, 2}}, 12);
    UI_Main& main = boot();
    auto& pd = GameManager::PlayerData();
    pd.AutoAllTime = 0;
    seconds(5.0);
    EXPECT_EQ(count(2), 2) << "merged without auto-merge time";

    // Running: frame by frame until one of the pair has left its cell on the way to the other.
    pd.AutoAllTime = 600;
    UI_GridPanel* grid = main.gridPanel();
    ASSERT_NE(grid, nullptr);
    UI_CatItem* sliding = nullptr;
    for (int f = 0; f < 600 && !sliding; ++f) {
        frames(1);
        for (int32_t i : {0, 1}) {
            UI_CatItem* v = grid->viewAt(i);
            if (v && v->transform().parent() != &grid->Cell(i)->transform()) sliding = v;
        }
    }
    ASSERT_NE(sliding, nullptr) << "no auto-merge slide began";
    auto* drag = sliding->gameObject().getComponent<MoveCat>();
    ASSERT_NE(drag, nullptr);
    engine::ui::PointerEventData e;
    e.pointerId = 1;
    e.position = {sliding->transform().position().x, sliding->transform().position().y};
    e.pressPosition = e.position;
    drag->onBeginDrag(e);
    EXPECT_FALSE(drag->isDragging());
    EXPECT_EQ(MoveCat::dragged(), nullptr);
    seconds(2.0);
    EXPECT_EQ(count(3), 1);
    EXPECT_EQ(count(2), 0);
}

TEST_F(MainScreenTest, TheSpeedUpCountsDownThroughRestartsAndEndsAtZero) {
    // Written out here since store() has no parameters for the speed-up.
    Player::PlayerData pd;
    pd.guide = 1;
    pd.SpeedUpAllTime = 3;
    pd.ProfitSpeedUp = 2;
    JsonHelper::Save(CacheKey::PlayerData, pd);
    UI_Main& main = boot();
    EXPECT_EQ(main.m_SpeedUpTime->text(), Global::ShowTimeBySecond(3));
    // One whole second has passed, so one tick takes the 3 down to 2.
    seconds(1.2);
    EXPECT_EQ(GameManager::PlayerData().SpeedUpAllTime, 2);  // the rest survives a restart
    // The remaining time is stored as it runs down, which lets a restart go on from 2 and not from
    // 3.
    EXPECT_EQ(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)->SpeedUpAllTime, 2);
    // 3.7 seconds in all, past the end of the speed-up.
    seconds(2.5);
    EXPECT_EQ(GameManager::PlayerData().SpeedUpAllTime, 0);
    // Back to 1, not 0: the income is multiplied by this value, and 0 would stop it altogether.
    EXPECT_EQ(GameManager::PlayerData().ProfitSpeedUp, 1.0);
    EXPECT_EQ(main.m_SpeedUpTime->text(), "");
}

TEST_F(MainScreenTest, OfflineEverySecondOfPlayCounts) {
    boot();
    ASSERT_TRUE(GameManager::Manager()->isOffline());
    const int64_t before = GameManager::OfflineProfitData().m_Time;
    seconds(3.05);
    EXPECT_EQ(GameManager::OfflineProfitData().m_Time - before, 3);
}

// ---- menus and buttons --------------------------------------------------------------------------

TEST_F(MainScreenTest, TheSideMenuPausesAutoMergeWhileOpen) {
    store({{0, 1}});
    UI_Main& main = boot();
    // Read before the click, as the place the menu has to return to at the end.
    const float closed = main.m_root->transform().localPosition().x;
    main.ClickFunctionBtn();
    // The flag changes with the click itself, before the menu has finished sliding.
    EXPECT_TRUE(GameConfigData::stopAuto);
    EXPECT_TRUE(main.m_CloseFunctionBtn->gameObject().activeSelf());
    // Long enough for the slide to end; the position is compared after it with a tolerance of one
    // unit.
    seconds(0.5);
    EXPECT_NEAR(main.m_root->transform().localPosition().x,
                main.m_Functiontargetpos->transform().localPosition().x, 1.0f);
    // The same button closes the menu and lets auto merge go on.
    main.ClickFunctionBtn();
    EXPECT_FALSE(GameConfigData::stopAuto);
    EXPECT_FALSE(main.m_CloseFunctionBtn->gameObject().activeSelf());
    seconds(0.5);
    EXPECT_NEAR(main.m_root->transform().localPosition().x, closed, 1.0f);
}

TEST_F(MainScreenTest, ResetWipesTheProgressAndQuitsWithEitherButton) {
    for (bool confirm : {true, false}) {
        store({{0, 4}});
        engine::Prefs::setInt("enableMusic", 1);
        UI_Main& main = boot();
        int quits = 0, told = 0;
        GameManager::setQuitHandler([&] { ++quits; });
        UI_Main::sendClear = [&] { ++told; };
        main.ClickClearBtn();
        SysDialog* dialog = SysDialog::mInstance;
        ASSERT_TRUE(dialog->gameObject().activeInHierarchy());
        EXPECT_EQ(dialog->m_Des->text(), cats::text::GetString(UI_Main::kResetQuestion));
        (confirm ? dialog->m_OkBtn : dialog->m_CancelBtn)->onClick().invoke();
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(told, confirm ? 1 : 0);
        EXPECT_FALSE(engine::Prefs::hasKey("PlayerData"));
        EXPECT_TRUE(engine::Prefs::hasKey("enableMusic"));
        GameManager::setQuitHandler(nullptr);
        UI_Main::sendClear = nullptr;
        game_.reset();
    }
}

TEST_F(MainScreenTest, RedPointsAndTheUfoBoostFollowTheRecords) {
    store({{0, 1}});
    UI_Main& main = boot();
    EXPECT_FALSE(main.m_SigninRedPoint->activeSelf());
    EXPECT_FALSE(main.m_TaskRedPoint->activeSelf());
    EXPECT_FALSE(main.m_FunctionRedPoint->activeSelf());
    GameManager::LoginSignInData().curStatus = 1;
    // A change in the records does not move the marks by itself; this call reads them again.
    main.RefreshRedPoiint();
    EXPECT_TRUE(main.m_SigninRedPoint->activeSelf());
    EXPECT_TRUE(main.m_FunctionRedPoint->activeSelf());
    GameManager::LoginSignInData().curStatus = 0;
    GameManager::MissionAndAchievement().missionAndAchievementList.push_back({1, 0, 0, 1});
    main.RefreshRedPoiint();
    EXPECT_FALSE(main.m_SigninRedPoint->activeSelf());
    EXPECT_TRUE(main.m_TaskRedPoint->activeSelf());
    // The mark on the menu button is on when either of the other two is: first for the sign-in,
    // now for the task alone.
    EXPECT_TRUE(main.m_FunctionRedPoint->activeSelf());

    // The boost mark shows while the UFO's gain is exactly 5, and goes with its reset.
    EXPECT_FALSE(main.m_CatufoEffects->activeSelf());
    GameManager::PlayerData().AirdropGain = 5;
    main.RefreshCatData();
    EXPECT_TRUE(main.m_CatufoEffects->activeSelf());
    // Close to 5 but not equal, which shows that the mark is not a threshold.
    GameManager::PlayerData().AirdropGain = 4.5f;
    main.RefreshCatData();
    EXPECT_FALSE(main.m_CatufoEffects->activeSelf());
    GameManager::PlayerData().AirdropGain = 5;
    main.RefreshCatData();
    // Clears the gain and updates the mark itself; no further RefreshCatData() is needed.
    main.ResetProfitPersent();
    EXPECT_EQ(GameManager::PlayerData().AirdropGain, 0.0f);
    EXPECT_FALSE(main.m_CatufoEffects->activeSelf());
}

TEST_F(MainScreenTest, LockedAndLaterButtonsSayWhyAndOpenNothing) {
    store({{0, 1}}, 1);
    UI_Main& main = boot();
    main.ClickTimeBtn();
    main.ClickAutoBtn();
    main.ClickSpinBtn();
    main.ClickMapRankBtn();
    frames(60);
    auto unlocks = [](int32_t level) {
        std::string t = cats::text::GetString(UI_Main::kUnlocksAtLevel);
        t.replace(t.find("{0}"), 3, std::to_string(level));
        return t;
    };
    EXPECT_TRUE(tipShown(unlocks(GameConfigData::timerUnlocked)));
    EXPECT_TRUE(tipShown(unlocks(GameConfigData::automaticMergeUnlocked)));
    EXPECT_TRUE(tipShown(unlocks(GameConfigData::spinUnlocked)));
    // The rank lists come from the game server: offline the button says so.
    EXPECT_TRUE(tipShown(cats::text::GetString(cats::features::kNoNetwork)));
    // The main screen is still the only panel.
    EXPECT_EQ(UIManager::Instance().current(), &main);
    EXPECT_FALSE(GameConfigData::stopAuto);
}

TEST_F(MainScreenTest, NoTitleRibbonIsLeftEmpty) {
    store({{0, 4}}, 12);
    boot();
    // The ribbons of what is on screen carry a caption; a ribbon without one is an empty band.
    const auto emptyRibbons = [](engine::GameObject& root) {
        std::vector<std::string> out;
        for (auto* img : root.getComponentsInChildren<engine::ui::Image>()) {
            if (img->sprite() != "ui/common/title_ribbon.svg" ||
                !img->gameObject().activeInHierarchy())
                continue;
            bool captioned = false;
            for (auto* t : img->gameObject().getComponentsInChildren<engine::ui::Text>())
                captioned = captioned || !t->text().empty();
            if (!captioned) out.push_back(root.name() + "/" + img->gameObject().name());
        }
        return out;
    };
    // The system dialog as the network loss shows it, and every panel the content has.
    SysDialog::ShowMsgBox1(NetGameManager::kOfflineDialog);
    frames(30);
    ASSERT_TRUE(SysDialog::mInstance->gameObject().activeInHierarchy());
    shot("offline_dialog.png");
    EXPECT_EQ(emptyRibbons(SysDialog::mInstance->gameObject()), std::vector<std::string>{});
    SysDialog::mInstance->m_OneOkBtn->onClick().invoke();
    for (const auto& [id, form] : TableWrapper<UIFormData>::Instance->GetDictionary()) {
        const auto kind = static_cast<UIPanelType>(form.ID);
        if (kind == UIPanelType::MAINPANEL || !cats::board::art::hasTemplate(form.Path)) continue;
        UIManager::Instance().PushPanel(kind);
        frames(30);
        if (BasePanel* p = UIManager::Instance().pooled(kind)) {
            EXPECT_EQ(emptyRibbons(p->gameObject()), std::vector<std::string>{}) << form.Name;
        }
        UIManager::Instance().BackToLasePanel();
        frames(30);
    }
}

// ---- tips and language --------------------------------------------------------------------------

TEST_F(MainScreenTest, QueuedTipsStackInsteadOfSharingOneSpotAndLongOnesGrow) {
    boot();
    TopTips::ShowTopTips("first");
    TopTips::ShowTopTips(std::string(
        "a much longer tip that cannot fit on one line of the bubble and has to wrap onto "
        "the next ones instead of spilling out"));
    frames(30);
    std::vector<TopTips*> live;
    for (auto* tip : GlobalUI::Active->gameObject().getComponentsInChildren<TopTips>())
        if (tip->playing()) live.push_back(tip);
    ASSERT_EQ(live.size(), 2u);
    // The order in which the components are found need not be the order of the queue, so the tips
    // are told apart by text.
    TopTips* first = live[0]->text() == "first" ? live[0] : live[1];
    TopTips* second = first == live[0] ? live[1] : live[0];
    // The long text wraps, and its bubble has to grow beyond the height of a short one.
    EXPECT_GT(second->height(), TopTips::kMinHeight);
    // The older tip moved up by more than half of both bubbles: they do not overlap.
    EXPECT_GE(first->stackOffset(), (first->height() + second->height()) / 2);
    const float y1 = first->transform().position().y, y2 = second->transform().position().y;
    // Here y grows downwards, so the older tip has the smaller value. Two bubbles clear each other
    // when their centres are at least half the sum of their heights apart: for 80 and 120 that is
    // 100. One unit is allowed for rounding.
    EXPECT_GE(y2 - y1, (first->height() + second->height()) / 2 - 1.0f);
}

TEST_F(MainScreenTest, ATipOverThePanelHeaderCoversItInsteadOfShowingItThrough) {
    store({{0, 8}}, 8);
    UI_Main& main = boot();
    main.ClickShopBtn();
    frames(30);
    // The frame at 540 × 960; the tip's plate, while it holds, over the Shop's counters.
    const auto drawn = [&] {
        auto backend =
            std::make_unique<engine::render::SoftwareBackend>(engine::render::Size{540, 960});
        engine::render::DrawList list;
        game_->draw(list);
        const auto size = engine::ui::UiSystem::of(game_->engine()).layoutSize();
        backend->setLayoutSize(size.x, size.y);
        backend->beginFrame();
        backend->submit(list);
        backend->endFrame();
        return backend;
    };
    const int x = 90, y = 160;
    const engine::render::Rgba under = drawn()->pixel(x, y);
    TopTips::ShowTopTips(UI_Main::kNotEnoughGold);
    frames(50);
    shot("shop_tip.png");
    const engine::render::Rgba over = drawn()->pixel(x, y);
    ASSERT_GT(under.r + under.g + under.b, 3 * 150) << "the header under the tip is bright";
    // The plate's own dark brown (#2B1D14), not a mix with the header behind it.
    EXPECT_LE(over.r, 0x2B + 12);
    EXPECT_LE(over.g, 0x1D + 12);
    EXPECT_LE(over.b, 0x14 + 12);
}

TEST_F(MainScreenTest, TheWideSpansDrawTheMainScreenAsThePlainOnesDo) {
    if (!engine::render::SoftCanvas::wideSpans()) GTEST_SKIP() << "this processor has no AVX2";
    store({{0, 3}, {1, 5}, {2, 2, true}, {3, 8}, {4, 13}, {5, 22}}, 8, "123456789");
    UI_Main& main = boot();
    frames(40);  // cats mid-breath, gold popping
    const auto drawn = [&](engine::render::Size size, bool wide) {
        engine::render::SoftCanvas::setWideSpans(wide);
        engine::render::SoftwareBackend backend(size);
        engine::render::DrawList list;
        game_->draw(list);
        const auto layout = engine::ui::UiSystem::of(game_->engine()).layoutSize();
        backend.setLayoutSize(layout.x, layout.y);
        backend.beginFrame();
        backend.submit(list);
        backend.endFrame();
        engine::render::SoftCanvas::setWideSpans(true);
        SDL_Surface* s = backend.surface();
        const auto* px = static_cast<const uint8_t*>(s->pixels);
        return std::vector<uint8_t>(px, px + size_t(s->pitch) * s->h);
    };
    const auto compare = [&](const char* what) {
        for (engine::render::Size size : {engine::render::Size{1080, 1920}, {540, 960}}) {
            // A new pixel scale remakes pictures over the next frames; compare once settled.
            drawn(size, true), drawn(size, true);
            const auto wide = drawn(size, true), plain = drawn(size, false);
            size_t differ = 0;
            for (size_t i = 0; i < wide.size(); ++i) differ += wide[i] != plain[i];
            EXPECT_EQ(differ, 0u) << what << " at " << size.w << "x" << size.h;
        }
    };
    compare("the board");
    main.ClickShopBtn();
    frames(30);
    compare("the shop over the board");
}

TEST_F(MainScreenTest, AChineseSystemShowsChineseAndTheChoiceIsStored) {
    // With a stored choice the system's language would not be asked.
    engine::Prefs::deleteKey("language");
    const char* lcAll = std::getenv("LC_ALL");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = lcAll ? lcAll : "";
    // LC_ALL outranks LANG and the other locale variables, so the result does not depend on the
    // machine's settings.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    UI_Main& main = boot();
    // Restored right after the boot has read it. A variable that was not set is removed again,
    // since an empty one is not the same as none.
    if (lcAll)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(Global::CurrLanguage, Language::ChineseSimplified);
    // The default of -1 makes a missing entry fail the comparison.
    EXPECT_EQ(engine::Prefs::getInt("language", -1),
              static_cast<int32_t>(Language::ChineseSimplified));
    EXPECT_EQ(main.m_ShopText->text(), "商店");
    // A static that outlives this test; left on Chinese, it would carry over into tests that run
    // later in the same process.
    Global::CurrLanguage = Language::English;
}

}  // namespace
