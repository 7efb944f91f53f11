// Tests src/run/UI_ChallengePanel.h and the challenge's result, revive and ticket panels through
// the real (offline) boot: a challenge won by taps on the screen and its stage advance, a lost
// one revived by a video at the first map's finish, the countdown that runs out to the result,
// and the tickets from the main screen's button.
#include <gtest/gtest.h>

#include <set>

#include "src/core/GameManager.h"
#include "src/run/RunSolver.h"
#include "src/run/UI_ChallengePanel.h"
#include "src/run/UI_ChallengeResultPanel.h"
#include "src/run/UI_GetChallengeCouponPanel.h"
#include "src/run/UI_ResurrectedPanel.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/challengeData.h"
#include "src/ui/UIManager.h"
#include "tests/src/run/RunPanelFixture.h"

namespace {

using Play = cats::ads::TestAdProvider::PlayResult;

class ChallengePanelTest : public RunPanelFixture {
protected:
    ChallengePanelTest() {
        // Levels 1 to 5 won: the challenge is open; level 1, stage 1; no revive used today.
        for (int32_t id = 1; id <= 5; ++id) records.mapList.push_back({id, 1});
        records.challengenLv = 1;
        records.challengenCp = 1;
        records.challengeNumber = 3;
        records.m_Relivetime = 4102444800;  // today's refill is done
    }
    template <class T>
    T* current() const {
        return dynamic_cast<T*>(UIManager::Instance().current());
    }
    UI_ChallengePanel* enter() {
        UI_Main::mInstance->ClickChallengeBtn();
        return current<UI_ChallengePanel>();
    }
    // Plays the open challenge with the solver's taps (those of a copy of the laid chain),
    // tapping no more once the cat heads for node `stopAt`, until a panel over it opens.
    void play(int stopAt = -1) {
        UI_ChallengePanel* panel = UI_ChallengePanel::mInstance;
        ASSERT_NE(panel, nullptr);
        MapRun copy = panel->challenge().run;
        copy.path.overlay.onChange = nullptr;
        copy.selfContacts = true;
        const RunSolution s = RunSolver::Play(copy, stopAt);
        std::set<int> taps;
        for (const RunTap& t : s.taps) taps.insert(t.frame);
        for (int f = 1; f <= s.frames + 60 && UIManager::Instance().current() == panel; ++f) {
            if (taps.contains(f)) events().pointerDown({540, 1300});
            frame();
            if (taps.contains(f)) events().pointerUp({540, 1300});
        }
    }
    Player::PlayMapInfo& info() const { return GameManager::PlayMapInfoData(); }
    void restartWithVideos(Play ending) {
        firstPlay = ending;
        TearDown();
        SetUp();
    }
};

}  // namespace

TEST_F(ChallengePanelTest, WonChallengeAdvancesTheStageAndPaysEveryMarker) {
    UI_ChallengePanel* panel = enter();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(info().challengeNumber, 2);
    EXPECT_TRUE(info().alreadychallenged);
    const ChallengeRun& run = panel->challenge();
    ASSERT_EQ(run.MapNumberList.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(panel->labelShown(i)) << i;
    EXPECT_FALSE(panel->labelShown(3));
    const int32_t reward = run.RewardDiamond;
    ASSERT_GT(reward, 0);

    play();
    auto* result = current<UI_ChallengeResultPanel>();
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(GameConfigData::mIsWin);
    EXPECT_EQ(result->diamondsGranted(), reward);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10 + reward);
    EXPECT_EQ(info().challengenLv, 1);
    EXPECT_EQ(info().challengenCp, 2);
    // Stored at once, before OK.
    const auto stored = JsonHelper::Read<Player::PlayMapInfo>(CacheKey::PlayerMapInfo);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->challengenCp, 2);
    result->ClickOkBtn();
    result->ClickOkBtn();  // a second press while leaving changes nothing
    frames(2);
    EXPECT_EQ(UIManager::Instance().current(), UI_Main::mInstance);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10 + reward);
}

TEST_F(ChallengePanelTest, LostChallengeRevivedByAVideoRestartsAtTheFirstMapsFinishOnce) {
    restartWithVideos(Play::DoubleReward);  // the network reports the reward twice
    UI_ChallengePanel* panel = enter();
    ASSERT_NE(panel, nullptr);
    const ChallengeRun& run = panel->challenge();
    ASSERT_TRUE(run.labels[0].finish);
    const RunCell marker = *run.labels[0].finish;
    const std::vector<int32_t> maps = run.MapNumberList;
    // Past the first map's finish and well into the second, then no more taps.
    int second = 0;
    for (int i = 0; i < run.nodes(); ++i)
        if (run.run.path.linkedPoints[i].cell() == marker) second = i;
    play(second + (run.nodes() - second) / 3);
    auto* offer = current<UI_ResurrectedPanel>();
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(GameConfigData::mIsWin);
    EXPECT_GT(GameConfigData::mmaxmetre, second);

    offer->ClickGoOnBtn();
    frames(10);
    EXPECT_EQ(UIManager::Instance().current(), panel);
    EXPECT_EQ(info().IschallengeRelive, 1);
    EXPECT_EQ(info().m_Relivenum, 1);
    EXPECT_EQ(panel->challenge().MapNumberList, maps);
    // The cat restarts at the first map's finish, behind the node where it fell.
    const int focus = panel->challenge().run.FoucsNode;
    EXPECT_TRUE(focus >= second && focus <= second + 1) << focus << " for " << second;
    EXPECT_EQ(panel->challenge().run.outcome, MapRun::Outcome::Running);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10);  // no result yet

    // Lost again: without a worshipped cat of type 2 a second revive is not offered.
    play(0);
    auto* result = current<UI_ChallengeResultPanel>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(info().IschallengeRelive, 1);
    EXPECT_EQ(info().challengenCp, 1);
}

TEST_F(ChallengePanelTest, CountdownRunsOutToTheResultAndAFailedVideoGrantsNothing) {
    restartWithVideos(Play::PlayError);
    ASSERT_NE(enter(), nullptr);
    play(0);  // lost on the first turn
    auto* offer = current<UI_ResurrectedPanel>();
    ASSERT_NE(offer, nullptr);
    offer->ClickGoOnBtn();
    frames(60);
    EXPECT_EQ(current<UI_ResurrectedPanel>(), offer);  // the countdown runs on
    frames(200);
    auto* result = current<UI_ChallengeResultPanel>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->diamondsGranted(), 0);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10);
    EXPECT_EQ(info().IschallengeRelive, 0);
    EXPECT_EQ(info().challengenCp, 1);
}

TEST_F(ChallengePanelTest, VideoLongerThanTheCountdownStillRevives) {
    restartWithVideos(Play::Manual);
    ASSERT_NE(enter(), nullptr);
    play(0);
    auto* offer = current<UI_ResurrectedPanel>();
    ASSERT_NE(offer, nullptr);
    offer->ClickGoOnBtn();
    frames(5 * 60);  // the video plays past the countdown's zero
    ASSERT_NE(ads->lastShown(), nullptr);
    ads->lastShown()->fireReward(true);
    ads->lastShown()->fireClose();
    frames(5);
    EXPECT_EQ(UIManager::Instance().current(), UI_ChallengePanel::mInstance);
    EXPECT_EQ(info().IschallengeRelive, 1);
}

TEST_F(ChallengePanelTest, TicketsFreeFirstThenVideoThenTheCouponPanel) {
    info().challengeNumber = 1;
    info().adNumber = 1;
    info().IschallengeRelive = 3;  // no revive left today: a loss goes to the result
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NE(enter(), nullptr);
        EXPECT_EQ(info().challengeNumber, 0);
        EXPECT_EQ(info().adNumber, run == 0 ? 1 : 0);
        play(0);
        auto* result = current<UI_ChallengeResultPanel>();
        ASSERT_NE(result, nullptr);
        result->ClickOkBtn();
        frames(2);
    }
    UI_Main::mInstance->ClickChallengeBtn();
    auto* coupon = current<UI_GetChallengeCouponPanel>();
    ASSERT_NE(coupon, nullptr);
    coupon->ClickReceiveBtn();
    frames(10);
    EXPECT_EQ(info().adNumber, 1);
    EXPECT_EQ(UIManager::Instance().current(), UI_Main::mInstance);
    ASSERT_NE(enter(), nullptr);
    EXPECT_EQ(info().adNumber, 0);
}

TEST_F(ChallengePanelTest, LevelWithoutARowEndsAtOnceWithNothingGranted) {
    info().challengenLv = 999;
    ASSERT_NE(enter(), nullptr);
    frames(60);
    auto* result = current<UI_ChallengeResultPanel>();
    ASSERT_NE(result, nullptr);  // no revive is offered for a run that never started
    EXPECT_EQ(result->diamondsGranted(), 0);
    EXPECT_EQ(info().challengenLv, 999);
    EXPECT_EQ(info().IschallengeRelive, 0);
}
