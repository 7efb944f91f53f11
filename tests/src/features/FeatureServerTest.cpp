// Tests src/features/UI_SignPanel.h and UI_SpinPanel.h against a real catserver: the sign-in
// over three server days, the doubled take by video, refused and repeated replies, the paid and
// free spins, and spin replies that must grant nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "src/features/UI_SignPanel.h"
#include "src/features/UI_SpinPanel.h"
#include "src/features/UI_TurnControl.h"
#include "src/player/JsonHelper.h"
#include "src/servers/GameHandlers.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/dailyCheckInData.h"
#include "tests/src/features/FeatureFixture.h"

namespace {

using feature_test::FeatureServerTest;

// Sign-in and spins are followed from a request or click to the credited diamonds. Replies arrive
// asynchronously, so the tests wait with until() for a visible effect of a reply before they check
// exact amounts. Repeated and invalid replies are built as JsonData trees and passed straight to
// SignIn::Execute or Spin::Execute, which act before returning. DayReward reads the expected
// sign-in reward from the table, with -1 for a day that has no row.
int32_t DayReward(int32_t day) {
    const auto* row = TableWrapper<dailyCheckInData>::Instance->GetData(day);
    return row ? row->RewardDiamond : -1;
}

TEST_F(FeatureServerTest, ThreeServerDaysGiveTheThreeDaysRewardsAndOneTakeADay) {
    // A running total over the three days, so a credit missed or doubled on one day also shows on
    // the next.
    int64_t expected = diamonds();
    for (int day = 1; day <= 3; ++day) {
        SCOPED_TRACE(day);
        if (day > 1) {
            // One day is 86400 seconds. The pause after it is long enough for two of the server's
            // looks at its clock file.
            server->advanceClock(86400);
            // The server looks at its clock file every 50 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
        ASSERT_TRUE(cats::features::requestSignInInfo());
        // The instance remains from the first day on, so from day two a non-null pointer proves
        // nothing and the panel must also be visible.
        ASSERT_TRUE(until([] {
            return UI_SignPanel::mInstance &&
                   UI_SignPanel::mInstance->gameObject().activeInHierarchy();
        }));
        UI_SignPanel& panel = *UI_SignPanel::mInstance;
        // An open panel may still show the previous day's index until the reply has been handled.
        // The lambda that lists the received messages runs only if the wait fails.
        ASSERT_TRUE(until([&] { return panel.m_curIndex == day; })) << [&] {
            std::string all;
            for (const auto& m : game->received()) all += m->toJson() + "\n";
            return all;
        }();
        EXPECT_TRUE(panel.m_SignObj->activeSelf());
        EXPECT_FALSE(panel.m_Tips->activeSelf());
        // Days before today are taken, later ones not.
        for (int p = 0; p < 7; ++p)
            EXPECT_EQ(panel.m_SignGrid[p]->m_GetObj->activeSelf(), p + 1 < day) << p;

        click(panel.m_SignBtn);
        // Waiting for any change and comparing afterwards lets a wrong amount fail with both
        // numbers shown instead of as a timeout.
        ASSERT_TRUE(until([&] { return diamonds() != expected; }));
        expected += DayReward(day);
        EXPECT_EQ(diamonds(), expected);
        // Status 2 records that today's reward has been taken.
        EXPECT_EQ(GameManager::LoginSignInData().curStatus, 2);
        EXPECT_FALSE(panel.m_SignObj->activeSelf());  // the take buttons go until the next day
        // The grid counts from 0 and the days from 1, so day 3 is cell 2.
        EXPECT_TRUE(panel.m_SignGrid[day - 1]->m_GetObj->activeSelf());

        // A second take the same day: the server refuses it and nothing is credited.
        panel.clickSignBtn();
        // The take button is hidden by now, so the handler was called directly. The next message
        // is awaited and then given time to settle, because an unchanged balance means little
        // before the answer has come.
        const size_t before = game->received().size();
        ASSERT_TRUE(until([&] { return game->received().size() > before; }));
        game->settle(10);
        EXPECT_EQ(diamonds(), expected);
        // The panel is closed so that the next day's wait sees a new opening.
        panel.ClickCloseBtn();
    }
}

TEST_F(FeatureServerTest, TheDoubledTakeByVideoCreditsTwiceAndARepeatedReplyNothing) {
    // The doubled take goes through a video, so an advert must be ready before the click.
    ASSERT_TRUE(until([] { return CSJAdSDK::Instance && CSJAdSDK::Instance->adReady(); }));
    ASSERT_TRUE(cats::features::requestSignInInfo());
    ASSERT_TRUE(until([] { return UI_SignPanel::mInstance != nullptr; }));
    UI_SignPanel& panel = *UI_SignPanel::mInstance;
    ASSERT_TRUE(until([&] { return panel.m_SignObj->activeSelf(); }));
    const int64_t start = diamonds();
    click(panel.m_DoubleRewardBtn);
    ASSERT_TRUE(until([&] { return diamonds() != start; }));
    EXPECT_EQ(diamonds(), start + 2 * DayReward(1));

    // The same reply once more, as a duplicated frame would bring it: nothing more.
    JsonPtr again = JsonData::Create();
    // Code 0 marks success and curIndex 1 names the day just taken, which makes this equal to a
    // genuine reply. Execute runs it directly, so the balance can be checked without waiting.
    again->Set("code", 0);
    again->Set("curIndex", 1);
    SignIn::Execute(again.get());
    EXPECT_EQ(diamonds(), start + 2 * DayReward(1));
}

TEST_F(FeatureServerTest, APaidSpinTakesItsPriceOnTheReplyTurnsAndGrantsOnce) {
    auto& pd = GameManager::PlayerData();
    // The extra 5 diamonds show that exactly one price is taken, and they are too few for a second
    // spin at the end.
    pd.CurDiamond = GameConfigData::spinPrice + 5;
    JsonHelper::Save(CacheKey::PlayerData, pd);
    ASSERT_TRUE(cats::features::requestSpinInfo());
    ASSERT_TRUE(until([] {
        return UI_SpinPanel::mInstance && UI_SpinPanel::mInstance->gameObject().activeInHierarchy();
    }));
    UI_SpinPanel& panel = *UI_SpinPanel::mInstance;
    ASSERT_NE(panel.m_Turn, nullptr);

    click(panel.m_DiamondBtn);
    EXPECT_EQ(diamonds(), GameConfigData::spinPrice + 5);  // nothing taken before the reply
    // The button is locked while the reply is outstanding, so a second click cannot ask for
    // another spin.
    EXPECT_FALSE(panel.m_DiamondBtn->isInteractable());
    // The wheel starts when the reply is handled, and by then the price must already be gone.
    ASSERT_TRUE(until([&] { return panel.m_Turn->IsMove; }));
    EXPECT_EQ(diamonds(), 5);
    // The drawn row is kept so that the repeated reply below matches the first in its spinId.
    const int32_t won = GameConfigData::m_spinId;

    // The reply arriving again while the wheel turns changes nothing.
    JsonPtr again = JsonData::Create();
    again->Set("code", 0);
    again->Set("type", 1);
    again->Set("spinId", won);
    Spin::Execute(again.get());
    EXPECT_EQ(diamonds(), 5);

    ASSERT_TRUE(until([&] { return !panel.m_Turn->IsMove; }));
    EXPECT_TRUE(panel.m_AwardItemInfoObj->activeSelf());
    // The button comes back although the 5 diamonds left cannot pay for a spin, so the refusal has
    // to happen in clickDiamondBtn.
    EXPECT_TRUE(panel.m_DiamondBtn->isInteractable());
    // Not enough diamonds now: a tip, no request.
    panel.clickDiamondBtn();
    // m_waiting is set when a spin is requested, so false means nothing was sent.
    EXPECT_FALSE(panel.m_waiting);
}

TEST_F(FeatureServerTest, ExactlyThePriceInDiamondsPaysForASpinAndLeavesNone) {
    auto& pd = GameManager::PlayerData();
    // The boundary case: a balance equal to the price must pass the check and end at 0.
    pd.CurDiamond = GameConfigData::spinPrice;
    JsonHelper::Save(CacheKey::PlayerData, pd);
    ASSERT_TRUE(cats::features::requestSpinInfo());
    ASSERT_TRUE(until([] {
        return UI_SpinPanel::mInstance && UI_SpinPanel::mInstance->gameObject().activeInHierarchy();
    }));
    UI_SpinPanel& panel = *UI_SpinPanel::mInstance;
    ASSERT_NE(panel.m_Turn, nullptr);
    click(panel.m_DiamondBtn);
    EXPECT_TRUE(panel.m_waiting) << "the spin was not asked for";
    ASSERT_TRUE(until([&] { return panel.m_Turn->IsMove; }));
    EXPECT_EQ(diamonds(), 0);
}

TEST_F(FeatureServerTest, ASpinReplyNamingNoWheelRowGrantsNothing) {
    auto& pd = GameManager::PlayerData();
    pd.CurDiamond = 100;
    ASSERT_TRUE(cats::features::requestSpinInfo());
    ASSERT_TRUE(until([] { return UI_SpinPanel::mInstance != nullptr; }));
    UI_SpinPanel& panel = *UI_SpinPanel::mInstance;
    const size_t boxes = pd.AirdropCatIdList.size();
    // With this flag set the reply counts as expected, so it is the unknown row 99 that gets it
    // refused and not its timing.
    panel.m_waiting = true;  // as after sending a paid spin
    JsonPtr bogus = JsonData::Create();
    bogus->Set("code", 0);
    bogus->Set("type", 1);
    bogus->Set("spinId", 99);
    Spin::Execute(bogus.get());
    // Gives a wrongly started wheel or a late grant time to show before the checks.
    game->settle(30);
    EXPECT_EQ(pd.CurDiamond, 100);
    EXPECT_FALSE(panel.m_Turn->IsMove);
    EXPECT_FALSE(panel.m_AwardItemInfoObj->activeSelf());
    EXPECT_EQ(pd.AirdropCatIdList.size(), boxes);
    // Type 3 means no prize is pending, so closing the panel would pay nothing either.
    EXPECT_EQ(panel.m_type, 3);
}

TEST_F(FeatureServerTest, FreeSpinsByVideoUntilTheServerSaysNoneAreLeft) {
    ASSERT_TRUE(cats::features::requestSpinInfo());
    ASSERT_TRUE(until([] { return UI_SpinPanel::mInstance != nullptr; }));
    UI_SpinPanel& panel = *UI_SpinPanel::mInstance;
    const int32_t free = GameConfigData::m_spinfree;
    ASSERT_GT(free, 0);
    for (int turn = 0; turn < free; ++turn) {
        SCOPED_TRACE(turn);
        const int64_t before = diamonds();
        // The button and the advert become ready independently, and a click needs both.
        ASSERT_TRUE(until([&] {
            return panel.m_FreeBtn->isInteractable() && CSJAdSDK::Instance &&
                   CSJAdSDK::Instance->adReady();
        }));
        click(panel.m_FreeBtn);
        ASSERT_TRUE(until([&] { return panel.m_Turn->IsMove; }));
        ASSERT_TRUE(until([&] { return !panel.m_Turn->IsMove; }));
        // Row 3 is the diamond prize, so the unchanged balance is checked for the other rows. A
        // free spin must not take the price of a paid one.
        if (GameConfigData::m_spinId != 3) {
            EXPECT_EQ(diamonds(), before);
        }
        // The count of used spins may follow after the wheel has stopped. After the first turn,
        // number 0, it has to reach 1 before the next click.
        ASSERT_TRUE(until([&] { return GameConfigData::m_freecount == turn + 1; }));
    }
    EXPECT_EQ(panel.m_FreeCount->text(), "(0/" + std::to_string(free) + ")");
    EXPECT_FALSE(panel.m_FreeBtn->isInteractable());
}

}  // namespace
