// Tests src/features/UI_TaskPanel.h, UI_TurnControl.h, UI_TimepropsPanel.h, the wheel's
// rewards of UI_SpinPanel.h and the counters of the task, wheel and sign-in panels on the real
// templates and tables, headless, without a server.
// Sections: tasks, wheel, time props, counters.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/DrawList.h"
#include "engine/render/Text.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/features/UI_SignPanel.h"
#include "src/features/UI_SpinPanel.h"
#include "src/features/UI_TaskPanel.h"
#include "src/features/UI_TimepropsPanel.h"
#include "src/features/UI_TurnControl.h"
#include "src/player/PlayerRecords.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/tables/timerData.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiComponents.h"

namespace {

namespace fs = std::filesystem;

// Panels are driven through UIManager on a hand-advanced clock, and their effects are read back
// from the player record, the texts and the stored preferences. Tables and component registrations
// are set up once for the suite, while the engine, records, preferences and hooks are renewed for
// each test. A test usually writes its starting state through pd(), opens a panel with open(),
// then calls the panel's own methods and compares the results. Rewards and counter redraws may
// travel through the global hook objects, so SetUp replaces these before a panel exists. The
// wheel's rotation is tested apart from its panel, by stepping a bare UI_TurnControl.
class FeaturePanelTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first SetUp, so the per-test code can rely on registered components
    // and loaded tables. A test that edits table-backed state works on data shared by the whole
    // suite.
    static void SetUpTestSuite() {
        registerGameUiComponents();
        registerFeatureComponents();
        TableManager::firstLoadTablesNow();
        TableManager::loadTablesNow();
    }
    void SetUp() override {
        // The process id separates test binaries running in parallel, and the counter separates
        // tests within one process, so no two tests open the same preferences database.
        static std::atomic<int> n{0};
        dir = fs::temp_directory_path() /
              ("cats-feature-panels-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::create_directories(dir);
        // The clock is a member of the fixture and is installed by address, which is why TearDown
        // has to take it out again before the fixture is destroyed. The same holds for the records
        // set below.
        engine::setClock(&clock);
        engine::Prefs::open(dir / "prefs.db");
        Player::PlayerRecords::setCurrent(&records);
        // The hook holders are singletons that outlive a test. Assigning default-constructed ones
        // drops callbacks left by an earlier test, which may have captured that test's locals by
        // reference.
        GameHooks::instance() = GameHooks{};
        ServerUiHooks::instance() = ServerUiHooks{};
        FeatureHooks::instance() = FeatureHooks{};
        GameConfigData::resetRunState();
        Global::SetconfigData();
        engine::ui::Screen::setResolution(1080, 1920);
        // The engine comes after the clock, preferences, records and configuration, so whatever it
        // builds or runs finds them in place.
        eng = std::make_unique<engine::Engine>();
        auto* canvas = engine::GameObject::create("Canvas");
        engine::ui::ensureRect(*canvas);
        canvas->addComponent<engine::ui::Canvas>();
    }
    void TearDown() override {
        // The engine goes first: objects destroyed with it may still reach the hooks, records,
        // preferences and clock, which are taken away only afterwards.
        eng.reset();
        ServerUiHooks::instance() = ServerUiHooks{};
        GameHooks::instance() = GameHooks{};
        Player::PlayerRecords::setCurrent(nullptr);
        engine::Prefs::close();
        engine::setClock(nullptr);
        // With an error_code, remove_all reports a failed deletion through it instead of throwing
        // out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Advances the clock by 16 ms and the engine by the same 0.016 s, so code that reads either
    // one sees equal time: frames(60) is 960 ms. Layout is run by hand after each step, so
    // rectangles are current when a test looks at them.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advanceMs(16);
            eng->step(0.016f);
            engine::ui::UiSystem::of(*eng).layout();
        }
    }
    // Pushes the panel, gives it two frames to start and be laid out, then fetches the pooled
    // instance of that kind. The cast gives null if the pool holds another type. The check is an
    // EXPECT because gtest's fatal assertions need a function returning void.
    template <class P>
    P& open(UIPanelType kind) {
        UIManager::Instance().PushPanel(kind);
        frames(2);
        auto* panel = dynamic_cast<P*>(UIManager::Instance().pooled(kind));
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    // Returns a reference, so an assignment such as pd().CurDiamond = 100 changes the record the
    // panels read, not a copy.
    Player::PlayerData& pd() { return GameManager::PlayerData(); }

    fs::path dir;
    engine::ManualClock clock;
    Player::PlayerRecords records;
    std::unique_ptr<engine::Engine> eng;
};

// ---- tasks ----------------------------------------------------------------------------------

TEST_F(FeaturePanelTest, TasksShowWaitingThenInProgressThenTakenAndPayOnce) {
    // The reference makes the assignment below replace the live list. State 0 is a finished
    // mission whose reward waits, 1 is one in progress and 2 is one already taken. The entries are
    // out of display order, so the order check further down really tests the sorting.
    auto& list = GameManager::MissionAndAchievement().missionAndAchievementList;
    // Daily 1-3 merge missions (gold), 4 an advert mission (diamonds); 7 an achievement.
    list = {{.ID = 3, .AccomplishNumber = 5, .State = 1, .Type = 1},
            {.ID = 1, .AccomplishNumber = 20, .State = 2, .Type = 1},
            {.ID = 4, .AccomplishNumber = 1, .State = 0, .Type = 1},
            {.ID = 2, .AccomplishNumber = 60, .State = 0, .Type = 1},
            {.ID = 7, .AccomplishNumber = 10, .State = 0, .Type = 2}};
    // Both balances start at zero, so the later equality checks count nothing but the rewards paid
    // here.
    pd().setCurGold(BigGold::parse("0"));
    pd().CurDiamond = 0;
    auto& panel = open<UI_TaskPanel>(UIPanelType::TASKPANEL);
    std::vector<int32_t> order;
    for (const auto& m : panel.m_DailyTask) order.push_back(m.ID);
    // Waiting missions come first, then those in progress, then the taken ones. Within the waiting
    // pair, 2 precedes 4 although the list holds 4 first.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 3, 1}));
    EXPECT_TRUE(panel.m_Item1->activeSelf());
    EXPECT_FALSE(panel.m_Item2->activeSelf());
    // Missions 2 and 4 wait on the daily tab and 7 on the achievements tab, so both tabs carry a
    // red point even though one list is hidden.
    EXPECT_TRUE(panel.m_TogRedpoint1->activeSelf());
    EXPECT_TRUE(panel.m_TogRedpoint2->activeSelf());

    // The merge mission's row: progress, gold reward, no diamond icon.
    auto* first = panel.m_List1->itemAt(0);
    ASSERT_NE(first, nullptr);
    auto* row = first->getComponent<UI_TaskItem>();
    // The row object is named after its mission ID, which shows that the list's first row belongs
    // to the first sorted entry. Its progress of 60 has reached the target of 60, so the button
    // can be pressed.
    EXPECT_EQ(first->name(), "2");
    EXPECT_EQ(row->m_Text->text(), "60/60");
    EXPECT_FALSE(row->m_DiamondIcon->activeSelf());
    EXPECT_TRUE(row->m_GetBtn->isInteractable());

    // The expected amount is read from the table, so the test keeps holding when the table's
    // rewards are edited.
    const int32_t gold = TableWrapper<missionAndAchievementData>::Instance->GetData(2)->Gold;
    // The second argument is the mission type, 1 for daily and 2 for achievement. The first call
    // moves mission 2 from state 0 to 2 and pays. The repeat then finds it taken, and mission 3 is
    // still in state 1, so both are refused and the gold is counted once.
    EXPECT_TRUE(panel.takeReward(2, 1));
    EXPECT_FALSE(panel.takeReward(2, 1));  // a second press pays nothing
    EXPECT_FALSE(panel.takeReward(3, 1));  // in progress
    EXPECT_EQ(pd().CurGold(), BigGold::parse(std::to_string(gold)));
    order.clear();
    for (const auto& m : panel.m_DailyTask) order.push_back(m.ID);
    // Taking the reward sorts again at once, without reopening: mission 2 joins mission 1 among
    // the taken ones at the end.
    EXPECT_EQ(order, (std::vector<int32_t>{4, 3, 1, 2}));
    // Mission 4 still waits, so the daily red point must stay.
    EXPECT_TRUE(panel.m_TogRedpoint1->activeSelf());

    const int32_t diamonds = TableWrapper<missionAndAchievementData>::Instance->GetData(4)->Diamond;
    EXPECT_TRUE(panel.takeReward(4, 1));
    EXPECT_EQ(pd().CurDiamond, diamonds);
    // The daily list now holds one mission in progress and three taken, so nothing waits there.
    // Achievement 7 keeps the other tab's red point lit.
    EXPECT_FALSE(panel.m_TogRedpoint1->activeSelf());
    EXPECT_TRUE(panel.m_TogRedpoint2->activeSelf());

    // Achievements tab: the row is taken once, for diamonds.
    panel.m_Tog2->setIsOn(true);
    // No frame runs between the toggle and this check, so the toggle's change handler itself must
    // swap the two lists.
    EXPECT_FALSE(panel.m_Item1->activeSelf());
    EXPECT_TRUE(panel.m_Item2->activeSelf());
    EXPECT_TRUE(panel.takeReward(7, 2));
    EXPECT_FALSE(panel.takeReward(7, 2));
    // The achievement's diamonds come on top of those from mission 4, and the refused second call
    // adds none.
    EXPECT_EQ(pd().CurDiamond,
              diamonds + TableWrapper<missionAndAchievementData>::Instance->GetData(7)->Diamond);
    EXPECT_FALSE(panel.m_TogRedpoint2->activeSelf());
    // What was taken is stored.
    const std::string stored = engine::Prefs::getString("MissionAndAchievement");
    // Mission 1 was in state 2 from the start, and 2, 4 and 7 were taken above, which makes four
    // matches in the stored text.
    int taken = 0;
    for (size_t at = stored.find("\"State\":2"); at != std::string::npos;
         at = stored.find("\"State\":2", at + 1))
        ++taken;
    EXPECT_EQ(taken, 4) << stored;
}

// ---- wheel ----------------------------------------------------------------------------------

float Turn(UI_TurnControl& t, int32_t slice) {
    // The rotation keeps counting past 360 degrees, so the difference returned at the end contains
    // the full turns as well as the final angle.
    const float before = t.transform().localRotationZ();
    // The slice goes in negated and the rotation comes out positive: startTurn(-2) on six slices
    // adds 120 degrees to the full turns.
    t.startTurn(-slice);
    int steps = 0;
    // The step limit ends the loop for a wheel that never clears IsMove, so the test cannot hang.
    while (t.IsMove && steps < 100000) {
        t.fixedStep();
        ++steps;
    }
    // The number of fixed steps times their length must match the configured duration, so the
    // wheel neither stops early nor runs on.
    EXPECT_NEAR(steps * UI_TurnControl::kFixedStep, t.AllTime, 0.05f);
    return t.transform().localRotationZ() - before;
}

// fmod keeps the sign of its argument, so one call is not enough for negative angles. For -30 the
// inner call gives -30, adding 360 gives 330, and the outer call leaves it; for 390 the steps are
// 30, 390 and 30.
float Mod360(float a) {
    return std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f);
}

// Without isAbs the first spin stops half a slice short, and later spins start from that offset
// without subtracting it again. With slices 2 then 5, the first spin turns 1080 + 120 - 30 = 1170
// degrees and the second 1080 + 180 = 1260. The total of 2430 leaves 270, which is 5 * 60 - 30.
TEST_F(FeaturePanelTest, TheWheelStopsOnTheDrawnSliceWithTheHalfSliceOnlyOnTheFirstSpin) {
    struct Case {
        bool isAbs;
        int32_t first, second;
    };
    for (const Case c : {Case{false, 2, 5}, Case{false, 0, 0}, Case{true, 3, 1}}) {
        SCOPED_TRACE(c.first);
        // Each case needs its own component, because the half slice is applied on a component's
        // first spin only.
        auto* go = engine::GameObject::create("Wheel");
        auto* t = go->addComponent<UI_TurnControl>();
        t->ItemCount = 6;
        t->ARound = 3;
        t->AllTime = 2.0f;
        t->isAbs = c.isAbs;
        // Six slices are 60 degrees wide, so half of one is 30.
        const float half = c.isAbs ? 0.0f : 30.0f;
        float turned = Turn(*t, c.first);
        EXPECT_NEAR(turned, 3 * 360.0f + c.first * 60.0f - half, 0.5f);
        EXPECT_NEAR(Mod360(t->transform().localRotationZ()), Mod360(c.first * 60.0f - half), 0.5f);
        turned = Turn(*t, c.second);
        // The second spin covers the distance between the two slices, not from zero. Going from 3
        // back to 1 gives 1080 - 120 = 960 degrees, less than the three full turns.
        EXPECT_NEAR(turned, 3 * 360.0f + (c.second - c.first) * 60.0f, 0.5f);
        EXPECT_NEAR(Mod360(t->transform().localRotationZ()), Mod360(c.second * 60.0f - half), 0.5f);
        engine::destroyImmediate(go);
    }
}

// GetRewardType is called with wheel row numbers directly, skipping the draw and the spin.
// Currency prizes are held until ClickCloseBtn, and m_type says what is pending: 3 for nothing, 0
// for gold, 1 for diamonds.
TEST_F(FeaturePanelTest, BoxesComeAtOnceButOnlyTheLastSpinsCurrencyIsPaidAtClose) {
    pd().setCurGold(BigGold::parse("0"));
    pd().CurDiamond = 0;
    pd().CatAllDataList = {{.Guid = 1, .Index = 0, .CatId = 1}};  // 5 gold a second
    pd().ProfitSpeedUp = 1;
    auto& panel = open<UI_SpinPanel>(UIPanelType::SPINPANEL);
    const size_t boxes = pd().AirdropCatIdList.size();
    // The gold amount expected below depends on this factor, so a different value stops the test
    // here instead of producing a confusing mismatch later.
    ASSERT_EQ(GameConfigData::timerGain, 1.0f);
    panel.GetRewardType(2);  // boxes
    EXPECT_EQ(pd().AirdropCatIdList.size(), boxes + 2);
    EXPECT_EQ(pd().AirdropCatIdList.back().BoxType, 2);
    EXPECT_EQ(panel.m_type, 3);
    // Kept as a baseline, because the speed-up prize must extend the time left and not overwrite
    // it.
    const int64_t speedUp = pd().SpeedUpAllTime;
    panel.GetRewardType(4);  // UFO boost, at once
    EXPECT_EQ(pd().AirdropGain, GameConfigData::airdropGain);
    panel.GetRewardType(6);  // speed-up, at once, added to what is left
    EXPECT_EQ(pd().ProfitSpeedUp, GameConfigData::speedUpGain);
    EXPECT_EQ(pd().SpeedUpAllTime, speedUp + static_cast<int64_t>(GameConfigData::speedUpTime));
    EXPECT_EQ(panel.m_type, 3);
    // Both boosts are undone, so the gold prize is worked out from the plain 5 a second.
    pd().ProfitSpeedUp = 1;
    pd().AirdropGain = 0;
    panel.GetRewardType(3);  // diamonds: pending
    // The diamonds are noted as pending while the balance stays at 0.
    EXPECT_EQ(panel.m_type, 1);
    EXPECT_EQ(pd().CurDiamond, 0);
    panel.GetRewardType(1);  // gold replaces it
    // One pending prize is kept at a time, so the gold pushes out the diamonds and closing must
    // not pay both.
    EXPECT_EQ(panel.m_type, 0);
    int credited = 0;
    std::string gold;
    // With this hook set, closing hands it the prize type and the gold amount as text. The lambda
    // captures locals by reference, so it has to be removed before they go out of scope.
    FeatureHooks::instance().spinRewards = [&](int32_t type, const std::string& g, int32_t) {
        ++credited;
        gold = g;
        EXPECT_EQ(type, 0);
    };
    // Closing delivers the pending gold once and sets m_type back to 3, so the prize cannot be
    // delivered by a later close.
    panel.ClickCloseBtn();
    EXPECT_EQ(credited, 1);
    EXPECT_EQ(gold, "3000");  // ten minutes of 5 a second, timerGain 1
    EXPECT_EQ(pd().CurDiamond, 0);
    EXPECT_EQ(panel.m_type, 3);
    // Without the main screen the pending diamonds are credited, not lost.
    FeatureHooks::instance().spinRewards = nullptr;
    // The closed panel stays in the pool, so its methods can be called without opening it again.
    panel.GetRewardType(3);
    panel.ClickCloseBtn();
    EXPECT_EQ(pd().CurDiamond, 20);
}

TEST_F(FeaturePanelTest, TheFreeButtonIsGreyOnceTheFreeSpinsAreUsed) {
    GameConfigData::m_spinfree = 3;
    // More spins are recorded as used than are allowed. What is left must stop at 0 and not show
    // as -1; with 1 used of 3, the text below becomes (2/3).
    GameConfigData::m_freecount = 4;
    auto& panel = open<UI_SpinPanel>(UIPanelType::SPINPANEL);
    EXPECT_EQ(panel.m_FreeCount->text(), "(0/3)");
    EXPECT_FALSE(panel.m_FreeBtn->isInteractable());
    // The grey look belongs to the image and is separate from the button's ability to be pressed,
    // so both are checked.
    EXPECT_TRUE(panel.m_FreeBtn->gameObject().getComponent<engine::ui::Image>()->gray());
    ASSERT_NE(panel.m_TimeLine, nullptr);
    EXPECT_TRUE(panel.m_TimeLine->activeInHierarchy());  // the wait for the next free spin
    GameConfigData::m_freecount = 1;
    // ShowUI reads the static counts again, so a panel that is already open picks up the new
    // value.
    panel.ShowUI();
    EXPECT_EQ(panel.m_FreeCount->text(), "(2/3)");
    EXPECT_TRUE(panel.m_FreeBtn->isInteractable());
    EXPECT_FALSE(panel.m_TimeLine->activeInHierarchy());  // nothing to wait for
}

// The six captions around the wheel, as drawn: one size for all, each on one line inside its
// slice's box (the longest, "Diamonds ×20", no longer wraps at a size of its own).
TEST_F(FeaturePanelTest, TheWheelsCaptionsShowAtOneSizeOnOneLineEach) {
    auto& panel = open<UI_SpinPanel>(UIPanelType::SPINPANEL);
    ASSERT_EQ(panel.m_Names.size(), 6u);
    frames(60);  // the opening animation has ended
    engine::render::DrawList list;
    // Sizes are taken from the draw list, where the text has its final rectangle and style, not
    // from the settings on the components.
    engine::ui::UiSystem::of(*eng).buildDrawList(list);
    std::vector<float> sizes;
    for (engine::ui::Text* name : panel.m_Names) {
        ASSERT_FALSE(name->text().empty());
        bool drawn = false;
        for (const auto& t : list.texts()) {
            if (list.text(t) != name->text()) continue;
            drawn = true;
            engine::render::TextLayout layout;
            // Laying the text out again with the drawn style and rectangle yields the font size
            // that fitting settled on, together with the line count and width.
            engine::render::FontCache::instance().layout(list.text(t), t.style, t.rect.w, t.rect.h,
                                                         layout);
            EXPECT_EQ(layout.lines.size(), 1u) << name->text();
            EXPECT_LE(layout.width, t.rect.w + 0.5f) << name->text();
            sizes.push_back(layout.fontSize);
        }
        EXPECT_TRUE(drawn) << name->text();
    }
    // A size is added for each drawn text equal to a caption, so six also means that no caption
    // appears twice in the draw list. Being fatal, the check guards the sizes[0] reads below.
    ASSERT_EQ(sizes.size(), 6u);
    for (float size : sizes) EXPECT_FLOAT_EQ(size, sizes[0]);
    // Shrinking the text far enough would satisfy the one-line checks too, so this sets a lower
    // limit on the size.
    EXPECT_GE(sizes[0], 14.0f);
}

// ---- time props -----------------------------------------------------------------------------

TEST_F(FeaturePanelTest, TimePropsPayTheGoldFixedAtOpeningAndNeedTheDiamonds) {
    pd().CatAllDataList = {{.Guid = 1, .Index = 0, .CatId = 5}};
    pd().ProfitSpeedUp = 1;
    pd().setCurGold(BigGold::parse("0"));
    pd().CurDiamond = 100;
    auto& panel = open<UI_TimepropsPanel>(UIPanelType::TIMEPROPSPANEL);
    // One offer is expected for each table row. The first item is then compared with the row whose
    // ID is 1.
    ASSERT_EQ(panel.m_Timepropsitems.size(),
              TableWrapper<timerData>::Instance->GetDictionary().size());
    UI_TimepropsItem& offer = *panel.m_Timepropsitems[0];
    const timerData& row = *TableWrapper<timerData>::Instance->GetData(1);
    // This amount was worked out when the panel opened, from the income of cat 5.
    const BigGold pays = BigGold::parse(offer.gold());
    // An amount of zero would make the later gold comparisons pass without proving a payment.
    EXPECT_GT(pays, BigGold::parse("0"));
    // The income changes while the panel is open: the offer keeps its price.
    pd().CatAllDataList = {{.Guid = 1, .Index = 0, .CatId = 9}};
    // Buying twice after the income has changed shows that the amount is not worked out again at
    // the first purchase either.
    EXPECT_TRUE(offer.ClickBuyBtn());
    EXPECT_TRUE(offer.ClickBuyBtn());
    EXPECT_EQ(pd().CurGold(), pays + pays);
    EXPECT_EQ(pd().CurDiamond, 100 - 2 * row.PriceDiamond);
    // One diamond short is the nearest balance that must be refused, and a refusal leaves both
    // currencies as they were.
    pd().CurDiamond = row.PriceDiamond - 1;
    EXPECT_FALSE(offer.ClickBuyBtn());
    EXPECT_EQ(pd().CurDiamond, row.PriceDiamond - 1);
    EXPECT_EQ(pd().CurGold(), pays + pays);

    // No income: the offer pays nothing and still costs its diamonds.
    panel.ClickCloseBtn();
    pd().CatAllDataList.clear();
    pd().CurDiamond = 100;
    // Reopening uses the pooled panel, so the offer reference taken earlier still names its first
    // item, whose amount is now worked out from an empty cat list.
    open<UI_TimepropsPanel>(UIPanelType::TIMEPROPSPANEL);
    EXPECT_EQ(offer.gold(), "0");
    EXPECT_TRUE(offer.ClickBuyBtn());
    EXPECT_EQ(pd().CurDiamond, 100 - row.PriceDiamond);
}

// ---- counters -------------------------------------------------------------------------------

// A panel left open while the board earns (or a reward lands) shows the record, not what it had
// at its opening; once the panel is gone nothing is left listening.
TEST_F(FeaturePanelTest, OpenPanelsCountersFollowEveryChangeOfGoldAndDiamonds) {
    // The panels name their counter fields differently, so each case brings a function that
    // returns the gold and diamond texts in that order.
    struct Case {
        UIPanelType kind;
        std::function<std::pair<engine::ui::Text*, engine::ui::Text*>(BasePanel&)> counters;
    };
    const Case cases[] = {
        {UIPanelType::TASKPANEL,
         [](BasePanel& p) {
             // A dynamic_cast to a reference throws on a wrong type, so a mismatched panel fails
             // here and not on a bad read.
             auto& t = dynamic_cast<UI_TaskPanel&>(p);
             return std::pair{t.m_GoldNum, t.m_DiamondNum};
         }},
        {UIPanelType::SPINPANEL,
         [](BasePanel& p) {
             auto& t = dynamic_cast<UI_SpinPanel&>(p);
             return std::pair{t.m_GoldNum, t.m_AllDiamondNum};
         }},
        {UIPanelType::SIGNINPANEL,
         [](BasePanel& p) {
             auto& t = dynamic_cast<UI_SignPanel&>(p);
             return std::pair{t.m_GoldNum, t.m_DiamondNum};
         }},
    };
    auto& changed = GameHooks::instance().countersChanged;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Measured before the panel opens, since other listeners may already be registered. The
        // count must come back to this number, not to zero.
        const size_t before = changed.listenerCount();
        pd().setCurGold(BigGold::parse("100"));
        pd().CurDiamond = 3;
        auto& panel = open<BasePanel>(c.kind);
        auto [gold, diamonds] = c.counters(panel);
        ASSERT_NE(gold, nullptr);
        ASSERT_NE(diamonds, nullptr);
        EXPECT_EQ(gold->text(), "100");
        EXPECT_EQ(diamonds->text(), "3");

        // No frame in between: the change itself redraws.
        Global::AddGold("123456789");
        // 100 + 123456789 = 123456889, passed through the same formatting the panel uses for large
        // amounts.
        EXPECT_EQ(gold->text(), Global::SetCurrencyShow(BigGold::parse("123456889")));
        Global::AddDiamond(40);
        EXPECT_EQ(diamonds->text(), "43");
        // Takes exactly the 3 + 40 diamonds held, so the counter must show 0 and not go blank or
        // keep its old text.
        Global::ReduceDiamond(43);
        EXPECT_EQ(diamonds->text(), "0");

        // A panel that is left stays pooled, so its object is destroyed as well before the
        // listeners are counted.
        UIManager::Instance().BackToLasePanel();
        engine::destroyImmediate(&panel.gameObject());
        EXPECT_EQ(changed.listenerCount(), before);
        Global::AddGold("1");  // reaches no text of the gone panel
    }
}

}  // namespace
