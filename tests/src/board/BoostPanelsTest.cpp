// Tests src/board/BoostPanels.h and RewardPanels.h through the real boot: the panels on
// their templates over the main screen, headless on the manual clock, adverts from the test
// network. Speed-ups that add up, the auto-merge cap, the airdrop's boxes, the offline payouts,
// the doubled level-up reward, and grants that happen exactly once.
// Sections: fixture, speed-ups and auto merge, airdrop, offline revenue, level-up, adverts.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiSystem.h"
#include "src/board/BoostPanels.h"
#include "src/board/RewardPanels.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/net/JsonExt.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/TestAdProvider.h"
#include "src/player/JsonHelper.h"
#include "src/rewards/RewardGrant.h"
#include "src/scenes/Boot.h"
#include "src/servers/GameHandlers.h"
#include "src/servers/ServerUiHooks.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/airdropData.h"
#include "src/tables/playerData.h"
#include "src/ui/PanelView.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "tests/support/TempDir.h"

namespace {

// ---- fixture ------------------------------------------------------------------------------------

using Play = cats::ads::TestAdProvider::PlayResult;

class BoostPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the store have to be in place before the game starts, because the boot
        // reads the player saved below. The tests count on those numbers: 100 diamonds, for
        // instance, is the balance every price here is subtracted from.
        engine::setClock(&clock_);
        engine::Prefs::open(dir_ / "prefs.db");
        engine::Prefs::setInt("language", 1);
        engine::ui::Screen::setResolution(1080, 1920);
        Player::PlayerData pd;
        pd.setLevel(5);
        pd.CurGoldString = "1000";
        pd.CurDiamond = 100;
        pd.guide = 1;
        JsonHelper::Save(CacheKey::PlayerData, pd);
        game_ = std::make_unique<cats::GameBoot>();
        ASSERT_TRUE(game_->start()) << game_->error();
        // The boot's own advert set-up is dropped before the test network takes its place. The raw
        // pointer is taken before the move, since the unique_ptr is empty afterwards.
        CSJAdSDK::Destroy();
        auto provider = std::make_unique<cats::ads::TestAdProvider>();
        ads_ = provider.get();
        CSJAdSDK::Create(std::move(provider));
    }
    // The game goes first, while the store and the clock it runs on still exist. Resetting the
    // global clock comes last and is needed because clock_ dies with the fixture.
    void TearDown() override {
        CSJAdSDK::Destroy();
        game_.reset();
        engine::Prefs::close();
        engine::setClock(nullptr);
    }
    // The clock moves before the update, so each update already sees its own frame's time. Nothing
    // advances between calls, which is why balances can be compared exactly right after a click.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock_.advanceSeconds(1.0 / 60.0);
            game_->update(1.0f / 60.0f);
        }
    }
    // Adding 0.5 rounds to the nearest frame instead of cutting off, so a product landing just
    // under a whole number loses no frame: 0.2 s gives 12 frames and 1.5 s gives 90.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    // What drawing a frame lays out first.
    void layout() { engine::ui::UiSystem::of(game_->engine()).layout(); }

    // A video is made with the ending chosen when it loads: choose, then let it load.
    void adverts(Play ending) {
        ads_->setPlayResult(ending);
        seconds(1.5);
    }

    // Pushes the panel, runs two frames and then fetches the pooled instance as its concrete type.
    // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    template <class P>
    P& open(UIPanelType kind) {
        UIManager::Instance().PushPanel(kind);
        frames(2);
        auto* p = dynamic_cast<P*>(UIManager::Instance().pooled(kind));
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // Invokes the click handlers directly, without a pointer event or hit test. That lets a test
    // press a button on a panel that has already closed. The ASSERT leaves only this helper, not
    // the calling test.
    static void click(engine::ui::Button* b) {
        ASSERT_NE(b, nullptr);
        b->onClick().invoke();
    }
    static Player::PlayerData& pd() { return GameManager::PlayerData(); }
    // Reads the player back from the store instead of from memory, so a test can tell a change
    // that was saved from one that was merely made.
    static Player::PlayerData stored() {
        return JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)
            .value_or(Player::PlayerData{});
    }
    // Having a pooled instance does not mean a panel is open, as panels stay in the pool after
    // closing. Only presence in the manager's stack counts.
    static bool isOpen(UIPanelType kind) {
        for (BasePanel* p : UIManager::Instance().stack())
            if (p == UIManager::Instance().pooled(kind)) return true;
        return false;
    }

    TempDir temp_;  // a folder of this process alone, removed after the test
    // A reference into temp_, so temp_ must stay declared above it: members are initialised in
    // declaration order.
    const std::filesystem::path& dir_ = temp_.path();
    engine::ManualClock clock_;
    std::unique_ptr<cats::GameBoot> game_;
    // Not owned: the advert SDK holds the provider, so this pointer is good only until
    // CSJAdSDK::Destroy.
    cats::ads::TestAdProvider* ads_ = nullptr;
};

// ---- speed-ups and auto merge -------------------------------------------------------------------

TEST_F(BoostPanelsTest, SpeedUpsAddUpAndTheFactorStays) {
    adverts(Play::Reward);
    auto& panel = open<UI_SpeedUpPanel>(UIPanelType::SPEEDUPPANEL);
    const int64_t step = static_cast<int64_t>(GameConfigData::speedUpTime);
    // Idle: no bar and no 00:00:00; it comes with the first speed-up.
    ASSERT_NE(panel.m_Slider, nullptr);
    EXPECT_FALSE(panel.m_Slider->gameObject().activeInHierarchy());
    click(panel.m_GetBtn);
    frames(2);
    EXPECT_TRUE(panel.m_Slider->gameObject().activeInHierarchy());
    click(panel.m_GetBtn);
    // Two purchases add their times exactly, because only two frames, a thirtieth of a second,
    // passed between them. The gain on the next line must not add up in the same way.
    EXPECT_EQ(pd().SpeedUpAllTime, 2 * step);
    EXPECT_EQ(pd().ProfitSpeedUp, GameConfigData::speedUpGain);
    EXPECT_EQ(pd().CurDiamond, 100 - 2 * UI_SpeedUpPanel::kPrice);
    // Stored with the purchase, before any close.
    EXPECT_EQ(stored().SpeedUpAllTime, 2 * step);
    EXPECT_EQ(stored().CurDiamond, pd().CurDiamond);

    click(panel.m_FreeBtn);  // a third by advert
    seconds(0.5);
    EXPECT_NEAR(static_cast<double>(pd().SpeedUpAllTime), 3 * step, 1);
    seconds(3);
    // The countdown has now run for about 3.5 s, half a second for the advert and three more.
    // Expecting 4 s gone with a tolerance of 1 leaves room for where the whole-second steps fall.
    EXPECT_NEAR(static_cast<double>(pd().SpeedUpAllTime), 3 * step - 4, 1);
}

TEST_F(BoostPanelsTest, TooFewDiamondsRefusesAndChangesNothing) {
    pd().CurDiamond = 2;
    auto& panel = open<UI_SpeedUpPanel>(UIPanelType::SPEEDUPPANEL);
    const auto before = pd().SpeedUpAllTime;
    click(panel.m_GetBtn);
    EXPECT_EQ(pd().CurDiamond, 2);
    EXPECT_EQ(pd().SpeedUpAllTime, before);
}

TEST_F(BoostPanelsTest, AutoMergeAtItsCapRefusesWithoutTakingDiamonds) {
    auto& panel = open<UI_AutoPanel>(UIPanelType::AUTOPANEL);
    // The configured time is in minutes while AutoAllTime counts seconds, hence the factor of 60.
    const int64_t per = static_cast<int64_t>(GameConfigData::automaticMergeTime) * 60;
    const int32_t price = GameConfigData::automaticMergePrice;
    // Enough for one purchase more than the cap allows, so the refusal below can only come from
    // the cap and not from an empty purse.
    pd().CurDiamond = price * (GameConfigData::automaticMergeLimit + 1);
    for (int k = 0; k < GameConfigData::automaticMergeLimit; ++k) click(panel.m_DiamondBtn);
    ASSERT_EQ(pd().AutoAllTime, per * GameConfigData::automaticMergeLimit);
    // The end is kept as a point in time and AutoAllTime as what remains until then. They agree to
    // the second here because no frame runs between the clicks.
    EXPECT_EQ(pd().FinishAutoTime, Global::Now() + pd().AutoAllTime);
    const int64_t diamonds = pd().CurDiamond;
    click(panel.m_DiamondBtn);  // exactly at the cap
    EXPECT_EQ(pd().CurDiamond, diamonds);
    EXPECT_EQ(pd().AutoAllTime, per * GameConfigData::automaticMergeLimit);
    EXPECT_EQ(stored().CurDiamond, diamonds);
    // The advert is not even offered at the cap.
    click(panel.m_FreeBtn);
    EXPECT_EQ(Rewards::PendingTickets(), 0u);
}

TEST_F(BoostPanelsTest, AutoMergeResumesFromItsStoredEnd) {
    // The remaining time is worked out from the stored end: an end 90 s ahead gives 90, and ten
    // seconds later about 80 are left.
    pd().FinishAutoTime = Global::Now() + 90;
    UI_AutoPanel::resumeAtStart(UIManager::Instance().pooled(UIPanelType::MAINPANEL));
    EXPECT_EQ(pd().AutoAllTime, 90);
    seconds(10);
    EXPECT_NEAR(static_cast<double>(pd().AutoAllTime), 80, 1);
    // An end already 5 s in the past must give zero, not -5, and the stored end is cleared with
    // it.
    pd().FinishAutoTime = Global::Now() - 5;
    UI_AutoPanel::resumeAtStart(UIManager::Instance().pooled(UIPanelType::MAINPANEL));
    EXPECT_EQ(pd().AutoAllTime, 0);
    EXPECT_EQ(pd().FinishAutoTime, 0);
}

// ---- airdrop ------------------------------------------------------------------------------------

TEST_F(BoostPanelsTest, TheAirdropAdvertQueuesFourBoxesOnceEvenWhenRewardedTwice) {
    adverts(Play::DoubleReward);
    auto& panel = open<UI_CatufoPanel>(UIPanelType::CATUFOPANEL);
    // Static because the panel keeps a pointer to this row and outlives the test body; a local
    // would be gone by the time TearDown destroys the game.
    static airdropData fourCats;
    fourCats.type = 0;
    // A price that would show: had the advert button charged it, the balance checked below would
    // be 90 instead of 100.
    fourCats.priceDiamond = 10;
    panel.m_Data = &fourCats;
    pd().AirdropCatIdList.clear();
    const size_t cats = pd().CatAllDataList.size();
    click(panel.m_FreeBtn);
    seconds(0.5);
    // Four boxes: queued or already on the board's free cells.
    const size_t boxes = pd().AirdropCatIdList.size() + (pd().CatAllDataList.size() - cats);
    // The reward arrives twice, so a grant that did not guard against repeats would make eight
    // boxes.
    EXPECT_EQ(boxes, 4u);
    EXPECT_EQ(pd().CurDiamond, 100);  // the advert costs no diamonds
    EXPECT_FALSE(isOpen(UIPanelType::CATUFOPANEL));
}

// ---- offline revenue ----------------------------------------------------------------------------

// The server's reply through its real handler: five minutes away or less is paid silently, more
// opens the panel; a run killed with the panel open pays the shown gold once at the next start.
TEST_F(BoostPanelsTest, OfflineRevenueFromTheServersReply) {
    pd().setCurGold(BigGold::parse("1000"));
    JsonPtr short_ = JsonExt::Parse(R"({"allgold":"500","checktime":300})");
    OfflineProfit::Execute(short_.get());
    frames(2);
    EXPECT_FALSE(isOpen(UIPanelType::OFFLINEREVENUEPANEL));
    EXPECT_EQ(pd().CurGold().toString(), "1500");

    // One second past the 300 s limit, the smallest absence that opens the panel. Together with
    // the reply above it pins both sides of the boundary.
    JsonPtr away = JsonExt::Parse(R"({"allgold":"700","checktime":301})");
    OfflineProfit::Execute(away.get());
    frames(2);
    EXPECT_TRUE(isOpen(UIPanelType::OFFLINEREVENUEPANEL));
    EXPECT_EQ(pd().CurGold().toString(), "1500");
    // While the panel waits for an answer the gold is not yet in the balance; the amount owed sits
    // in the store under its own key, which is what lets it survive a kill.
    EXPECT_EQ(engine::Prefs::getString(Rewards::kOfflineOwedKey), "700");

    // Killed now: the store on disk is what the next start finds.
    game_.reset();
    engine::Prefs::close();
    engine::Prefs::open(dir_ / "prefs.db");
    game_ = std::make_unique<cats::GameBoot>();
    ASSERT_TRUE(game_->start()) << game_->error();
    frames(2);
    // 1500 from before the kill plus the 700 owed. The key must go with the payment, or every
    // later start would pay it again.
    EXPECT_EQ(pd().CurGold().toString(), "2200");
    EXPECT_FALSE(engine::Prefs::hasKey(Rewards::kOfflineOwedKey));
}

TEST_F(BoostPanelsTest, OfflineRevenuePaysTripleForDiamondsDoubleForAnAdvertOnce) {
    struct Case {
        const char* name;
        int64_t diamonds;
        bool advert;
        const char* gold;  // after 1000 + the payout of 500
        int64_t diamondsAfter;
    };
    // The triple costs 10 diamonds: 1000 + 3 * 500 = 2500 and 50 falls to 40. With 9, one short,
    // the same button pays the plain 500 and takes nothing. The advert gives 1000 + 2 * 500 = 2000
    // and leaves the diamonds alone.
    const Case cases[] = {
        {"triple", 50, false, "2500", 40},
        {"too few diamonds pays once", 9, false, "1500", 9},
        {"double by advert", 50, true, "2000", 50},
    };
    adverts(Play::DoubleReward);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pd().CurGoldString = "1000";
        pd().setCurGold(BigGold::parse("1000"));
        pd().CurDiamond = c.diamonds;
        // Putting the amount in place and opening through the hook bypasses the reply handler and
        // its five-minute rule, so each case starts at the panel itself.
        GameManager::OfflineProfit().m_AllGold = "500";
        ServerUiHooks::instance().openOfflineRevenuePanel();
        frames(2);
        auto* panel = dynamic_cast<UI_OfflineRevenuePanel*>(
            UIManager::Instance().pooled(UIPanelType::OFFLINEREVENUEPANEL));
        ASSERT_NE(panel, nullptr);
        click(c.advert ? panel->m_DoubleIncomeBtn : panel->m_IncomeBtn);
        // The payout flies to the counter as coins (the advert's once the video ends).
        ASSERT_NE(UI_Main::mInstance, nullptr);
        bool flew = false;
        // Looks at the effect before every one of the 90 frames and remembers any hit. A single
        // look after the wait could come when the coins have already landed.
        for (int f = 0; f < 90; ++f, frames(1))
            flew = flew || UI_Main::mInstance->m_EffectsObj->isPlaying();
        EXPECT_TRUE(flew);
        // A second press after the payout pays nothing more.
        click(panel->m_CloseBtn);
        EXPECT_EQ(pd().CurGold().toString(), c.gold);
        EXPECT_EQ(pd().CurDiamond, c.diamondsAfter);
        EXPECT_EQ(stored().CurGoldString, c.gold);
        EXPECT_EQ(GameManager::OfflineProfit().m_AllGold, "");
        EXPECT_FALSE(isOpen(UIPanelType::OFFLINEREVENUEPANEL));
        seconds(1.5);  // the next video loads
    }
}

// ---- level-up -----------------------------------------------------------------------------------

// The first level-up, reached by experience and opened by hand at level 1: the same panel (level
// 2's title, star, gold and diamonds, both buttons centred under them), but only the real one pays.
TEST_F(BoostPanelsTest, TheFirstLevelUpShowsLevelTwosRewardCentredAndOnlyARealOnePays) {
    const playerData& two = *TableWrapper<playerData>::Instance->GetData(2);
    // Both rewards must be above zero, or the pairs checked below would not be shown and the
    // payment checks would prove nothing.
    ASSERT_GT(two.RewardGold, 0);
    ASSERT_GT(two.RewardDiamond, 0);
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real ? "a real level-up" : "opened at level 1");
        pd().setLevel(1);
        // Exactly the experience level 1 needs, so the real case sits right on the threshold; the
        // other case has none.
        pd().Exp = real ? TableWrapper<playerData>::Instance->GetData(1)->NextLvExp : 0;
        // Taken before the panel opens, so gold or diamonds paid by the opening itself would also
        // show up in the final comparison.
        const BigGold gold = pd().CurGold();
        const int64_t diamonds = pd().CurDiamond;
        if (real)
            GameManager::ShowLevelUp();
        else
            UIManager::Instance().PushPanel(UIPanelType::PLAYERLVLPANEL);
        frames(2);
        // Positions are read through worldBounds below, and they are up to date only after a
        // layout pass.
        layout();
        ASSERT_TRUE(isOpen(UIPanelType::PLAYERLVLPANEL));
        auto& panel = *dynamic_cast<UI_PlayerLvlPanel*>(
            UIManager::Instance().pooled(UIPanelType::PLAYERLVLPANEL));
        EXPECT_EQ(panel.preview(), !real);
        EXPECT_EQ(pd().Level(), real ? 2 : 1);
        EXPECT_EQ(panel.m_Lvl->text(), "2");
        EXPECT_FALSE(panel.m_Title->text().empty());
        EXPECT_EQ(panel.m_GoldNum->text(),
                  "+" + Global::SetCurrencyShow(std::to_string(two.RewardGold)));
        EXPECT_EQ(panel.m_DiamondNum->text(), "+" + std::to_string(two.RewardDiamond));
        EXPECT_TRUE(panel.m_GoldObj->activeSelf());
        EXPECT_TRUE(panel.m_DiamondObj->activeSelf());
        EXPECT_TRUE(panel.m_FreeBtn->gameObject().activeSelf());
        EXPECT_FALSE(panel.m_PosObj->activeSelf());  // levels 1 and 2 have the same cells

        // Rewards and buttons sit as pairs around the frame's middle, and one alone in it.
        const auto middle = [](engine::GameObject* go) {
            const auto r = engine::ui::RectTransform::of(*go)->worldBounds();
            return r.x + r.w / 2;
        };
        const float centre = middle(&panel.gameObject().transform().find("Frame")->gameObject());
        // Two middles that add up to twice the centre lie equally far from it on either side:
        // around 540, for example, 400 and 680 add up to 1080.
        EXPECT_NEAR(middle(panel.m_GoldObj) + middle(panel.m_DiamondObj), 2 * centre, 1);
        EXPECT_NEAR(middle(&panel.m_GetBtn->gameObject()) + middle(&panel.m_FreeBtn->gameObject()),
                    2 * centre, 1);
        // The sum alone would also hold with the buttons swapped or on top of each other; this
        // fixes the order, with m_GetBtn on the left.
        EXPECT_LT(middle(&panel.m_GetBtn->gameObject()), centre);
        // Hides one of each pair; after another layout pass the one that is left must have moved
        // to the middle.
        cats::panelview::showButton(panel.m_FreeBtn, false);
        cats::panelview::show(panel.m_DiamondObj, false);
        layout();
        EXPECT_NEAR(middle(&panel.m_GetBtn->gameObject()), centre, 1);
        EXPECT_NEAR(middle(panel.m_GoldObj), centre, 1);

        click(panel.m_GetBtn);
        frames(1);
        EXPECT_FALSE(isOpen(UIPanelType::PLAYERLVLPANEL));
        // m_GetBtn pays the single reward. Opened by hand at level 1, the panel closes the same
        // way but leaves gold, diamonds and level as they were.
        EXPECT_EQ(pd().CurGold(), real ? gold + BigGold(two.RewardGold) : gold);
        EXPECT_EQ(pd().CurDiamond, real ? diamonds + two.RewardDiamond : diamonds);
        EXPECT_EQ(pd().Level(), real ? 2 : 1);
    }
}

// ---- adverts ------------------------------------------------------------------------------------

TEST_F(BoostPanelsTest, TheLevelUpAdvertDoublesGoldAndDiamondsOnce) {
    const playerData* row = nullptr;
    // Takes the first level whose row gives both rewards, so the test is not tied to a particular
    // level in the table.
    for (const auto& [id, r] : TableWrapper<playerData>::Instance->GetDictionary())
        if (r.RewardDiamond > 0 && r.RewardGold > 0) {
            row = &r;
            break;
        }
    ASSERT_NE(row, nullptr);
    // The panel pays the row of the level the player is on, so the level is set before the panel
    // opens.
    pd().setLevel(row->ID);
    adverts(Play::DoubleReward);
    auto& panel = open<UI_PlayerLvlPanel>(UIPanelType::PLAYERLVLPANEL);
    ASSERT_TRUE(panel.m_FreeBtn->gameObject().activeSelf());
    const BigGold gold = pd().CurGold();
    const int64_t diamonds = pd().CurDiamond;
    click(panel.m_FreeBtn);
    seconds(0.5);
    // Twice the row in total. The reward fires twice here, so granting on each call would give
    // four times the amount.
    EXPECT_EQ(pd().CurGold(), gold + BigGold(2 * row->RewardGold));
    EXPECT_EQ(pd().CurDiamond, diamonds + 2 * row->RewardDiamond);
    EXPECT_FALSE(isOpen(UIPanelType::PLAYERLVLPANEL));
    EXPECT_EQ(stored().CurDiamond, pd().CurDiamond);
}

TEST_F(BoostPanelsTest, AFailedAdvertGrantsNothingAndThePanelAnswersAgain) {
    adverts(Play::Abort);
    auto& panel = open<UI_GetCatPanel>(UIPanelType::GETCATPANEL);
    const int64_t diamonds = pd().CurDiamond;
    click(panel.m_FreeBtn);
    seconds(0.5);
    EXPECT_EQ(pd().CurDiamond, diamonds);
    EXPECT_TRUE(isOpen(UIPanelType::GETCATPANEL));
    // An aborted video must release the panel too; staying open without taking presses would leave
    // the player stuck on it.
    EXPECT_TRUE(panel.answering());
}

TEST_F(BoostPanelsTest, AnAdvertThatEndsAfterItsPanelClosedStillGrantsOnce) {
    // With this ending no reward comes until the test fires it, which leaves time to close the
    // panel while the video is still showing.
    adverts(Play::Manual);
    auto& panel = open<UI_FreeUpgradePanel>(UIPanelType::FREEUPGRADEPANEL);
    panel.ShowUI(2, 3);
    pd().AirdropCatIdList.clear();
    click(panel.m_FreeBtn);
    seconds(0.2);
    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL, false);  // something closes it
    ASSERT_NE(ads_->lastShown(), nullptr);
    // The grant must not depend on the panel still being open, and the second call must find it
    // already used up.
    ads_->lastShown()->fireReward(true);
    ads_->lastShown()->fireReward(true);
    seconds(0.2);
    int upgraded = 0;
    // Adds 1 for each match, since a bool counts as 0 or 1. The upgraded cat, 3, may still be
    // queued or already stand on the board as a box, so both places are counted.
    for (const auto& b : pd().AirdropCatIdList) upgraded += b.CatId == 3;
    for (const auto& r : pd().CatAllDataList) upgraded += r.IsBox && r.CatId == 3 && r.BoxType == 0;
    EXPECT_EQ(upgraded, 1);
}

}  // namespace
