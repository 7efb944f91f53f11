// Tests src/run/UI_MapPanel.h, UI_SelectMapsPanel.h and UI_BattleResultPanel.h through the real
// (offline) boot: a level played by taps on the screen, its record and diamonds, the tripled
// reward, the selection's locks, crowns and pages, and the pause on leaving the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameText.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/TestAdProvider.h"
#include "src/player/JsonHelper.h"
#include "src/run/RunSolver.h"
#include "src/run/UI_BattleResultPanel.h"
#include "src/run/UI_MapPanel.h"
#include "src/run/UI_SelectMapsPanel.h"
#include "src/scenes/Boot.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/ui/UIManager.h"
#include "tests/src/run/RunPanelFixture.h"

namespace {

// Tests here drive the real panels through the booted game: a test opens a panel, play() feeds it
// the taps of a solved run, and result() tells when the level has ended. The player data,
// GameConfigData and the panels' mInstance pointers are global state, so each step builds on what
// the one before it left there.
class RunPanelTest : public RunPanelFixture {
protected:
    // Null while any other panel is on top, so play() also uses it as the sign that the run is
    // over.
    UI_BattleResultPanel* result() const {
        return dynamic_cast<UI_BattleResultPanel*>(UIManager::Instance().current());
    }
    // Plays the open map panel with the solver's taps, as a player's finger on the screen.
    void play(int32_t mapId) {
        // An ASSERT in a helper leaves only the helper, not the test that called it. That is why
        // callers check result() again after play().
        UI_MapPanel* panel = UI_MapPanel::mInstance;
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(UIManager::Instance().current(), panel);
        // The tap frames hold for one cat only, so the solver has to be given the cat the player
        // runs with.
        const auto* cat =
            TableWrapper<catData>::Instance->GetData(GameManager::PlayerData().CurCatid());
        const RunSolution s = RunSolver::solve(mapId, cat);
        ASSERT_EQ(s.outcome, MapRun::Outcome::Won);
        std::set<int> taps, overlays;
        // Taps on the road and taps on a tutorial overlay reach the game by different ways, so
        // they are split here and looked up by frame number.
        for (const RunTap& t : s.taps) (t.tutorial ? overlays : taps).insert(t.frame);
        // The solver numbers frames from 1, so the first frame() here has to be the run's first
        // step; extra frames spent before the call would make the taps late. Two spare frames
        // leave room for the result panel to open.
        for (int f = 1; f <= s.frames + 2 && !result(); ++f) {
            // The press comes before frame() and the release after it, so the finger is down
            // during exactly the step the solver tapped in.
            if (taps.contains(f)) events().pointerDown({540, 1300});
            frame();
            if (taps.contains(f)) events().pointerUp({540, 1300});
            // The overlay's button is invoked directly, after the frame of that number has been
            // stepped.
            if (overlays.contains(f)) panel->m_Tutorial->onClick().invoke();
        }
    }
};

}  // namespace

// settleWin is static and works on the record list handed to it, so the rules need no boot. It
// both returns the diamonds due and changes the list.
TEST(BattleResult, WinsSettleTheRecordAndTheDiamondsDue) {
    struct Case {
        std::vector<Player::MapList> before;
        bool perfect;
        int32_t due;
        std::vector<int32_t> pf;  // m_Pf of every record after
    };
    // All cases win level 3 with a reward of 5. In the last one only level 1 has a record, so
    // level 3 is appended behind it and the flags read {1, 0}.
    const Case cases[] = {
        {{}, true, 5, {1}},            // first win, every pearl
        {{}, false, 4, {0}},           // first win, a pearl missed
        {{{3, 0}}, true, 4, {1}},      // the perfect comes later: the rest of the reward
        {{{3, 0}}, false, 0, {0}},     // again without
        {{{3, 1}}, true, 0, {1}},      // already perfect
        {{{1, 1}}, false, 4, {1, 0}},  // another level's record stays
    };
    for (const Case& c : cases) {
        Player::PlayMapInfo info;
        info.mapList = c.before;
        EXPECT_EQ(UI_BattleResultPanel::settleWin(info, 3, c.perfect, 5), c.due);
        std::vector<int32_t> pf;
        for (const auto& m : info.mapList) pf.push_back(m.m_Pf);
        EXPECT_EQ(pf, c.pf);
    }
}

TEST_F(RunPanelTest, MapOneWonTwiceIsRecordedOnceAndPaysOnce) {
    UI_Main::mInstance->ClickStartGameBtn();  // the Run button: the next level, 1
    ASSERT_EQ(GameConfigData::mCurrentMap, 1);
    play(1);
    ASSERT_NE(result(), nullptr);
    EXPECT_TRUE(GameConfigData::mIsWin);
    // The live player data rather than a copy: what is checked is the record the result panel has
    // just settled.
    const auto& list = GameManager::PlayMapInfoData().mapList;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_Id, 1);
    EXPECT_EQ(list[0].m_Pf, 1);  // every pearl of the path was touched
    const int32_t reward = TableWrapper<mapsData>::Instance->GetData(1)->RewardDiamond;
    EXPECT_EQ(result()->diamondsDue(), reward);
    result()->GetBtnClick();
    result()->GetBtnClick();  // a second press pays nothing more
    // The fixture's player starts with 10 diamonds, hence 10 + reward here and again after the
    // second win, which is due 0.
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10 + reward);
    frames(120);
    EXPECT_EQ(UIManager::Instance().current(), UI_Main::mInstance);

    // The second win starts level 1 by its id, because the Run button would now pick the next
    // level.
    UI_SelectMapsPanel::startMap(1);
    frames(1);
    play(1);
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(GameManager::PlayMapInfoData().mapList.size(), 1u);
    EXPECT_EQ(result()->diamondsDue(), 0);
    EXPECT_TRUE(result()->m_NoPfObj->activeSelf());
    result()->GetBtnClick();
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10 + reward);
}

TEST_F(RunPanelTest, TripledRewardIsGrantedOnceWhenTheAdvertAnswersTwice) {
    ads->setPlayResult(cats::ads::TestAdProvider::PlayResult::DoubleReward);
    // No run is played: these two globals describe a won level 2. They are set before the push
    // because diamondsDue() is read straight after it, with no frame between.
    GameConfigData::mCurrentMap = 2;
    GameConfigData::mIsWin = true;
    UIManager::Instance().PushPanel(UIPanelType::BATTLERESULTPANEL);
    ASSERT_NE(result(), nullptr);
    const int32_t due = result()->diamondsDue();
    // With nothing due, 3 * due would be 0 and the checks below would pass without any grant.
    ASSERT_GT(due, 0);
    result()->TripleRewardBtnClick();
    frames(10);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10 + 3 * due);
    // Two more seconds of frames, so that a late second grant would show in the total.
    frames(120);
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, 10 + 3 * due);
}

TEST_F(RunPanelTest, LeavingTheWindowPausesTheRunUntilTheResumeButton) {
    UI_Main::mInstance->ClickStartGameBtn();
    frames(20);
    UI_MapPanel* panel = UI_MapPanel::mInstance;
    ASSERT_NE(panel, nullptr);
    const float y = panel->run().pos1.y;
    // Leaving and coming back happen with no frame between. Returning alone must not resume the
    // run, so the position has to stay exactly equal over the next 30 frames.
    game->engine().applicationPaused(true);
    game->engine().applicationPaused(false);
    frames(30);
    EXPECT_EQ(panel->run().pos1.y, y);
    EXPECT_TRUE(panel->m_Carryon->gameObject().activeSelf());
    panel->m_Carryon->onClick().invoke();
    frames(30);
    EXPECT_GT(panel->run().pos1.y, y);
    EXPECT_FALSE(panel->m_Carryon->gameObject().activeSelf());
}

TEST_F(RunPanelTest, RecordOfALevelTheTablesLackStaysAndTheRunPlaysTheLastLevel) {
    auto& info = GameManager::PlayMapInfoData();
    // Level 9999 has no row, so the level after it has none either. The Run button has to fall
    // back to a level that exists, and the odd record must survive.
    info.mapList = {{1, 1}, {9999, 1}};
    UI_Main::mInstance->ClickStartGameBtn();
    frames(2);
    ASSERT_NE(UI_MapPanel::mInstance, nullptr);
    // The row count serves as the last level's id, which holds only while the ids run from 1
    // without holes.
    const int32_t last =
        static_cast<int32_t>(TableWrapper<mapsData>::Instance->GetDictionary().size());
    EXPECT_EQ(GameConfigData::mCurrentMap, last);
    EXPECT_EQ(UI_MapPanel::mInstance->run().outcome, MapRun::Outcome::Running);
    EXPECT_EQ(info.mapList.size(), 2u);
}

TEST_F(RunPanelTest, SelectionLocksLevelsPastTheNextAndCrownsPerfectOnes) {
    auto& info = GameManager::PlayMapInfoData();
    // Three levels won, the second without every pearl: 1 and 3 get crowns, 4 is the next level
    // and open, 5 is the first locked one.
    info.mapList = {{1, 1}, {2, 0}, {3, 1}};
    UI_Main::mInstance->SelectMapBtn();
    frames(2);
    auto* sel = UI_SelectMapsPanel::mInstance;
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->MapID, 4);
    EXPECT_EQ(sel->mItemLineCount(), 3);  // 36 levels in pages of 12
    ASSERT_EQ(sel->mItemArray.size(), 12u);
    struct Expect {
        bool crown, open;
    };
    const Expect want[] = {
        {true, true}, {false, true}, {true, true}, {false, true}, {false, false}};
    // On the first page without the filter, item i shows level i + 1.
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(sel->mItemArray[i]->m_Crown->gameObject().activeSelf(), want[i].crown);
        EXPECT_EQ(sel->mItemArray[i]->m_Btn->isInteractable(), want[i].open);
    }
    sel->RightClick();
    EXPECT_EQ(sel->CurrentPageIndex, 1);
    // Three pages have the indices 0 to 2, so this step ends on the last page. Item 0 there is
    // level 2 * 12 + 1 = 25, which has no record; the crown it showed for level 1 must be gone.
    sel->NextTenpageClick();
    EXPECT_EQ(sel->CurrentPageIndex, 2);
    EXPECT_FALSE(sel->mItemArray[0]->m_Crown->gameObject().activeSelf());

    // Crowned levels 1 and 3 drop out, 36 - 2 = 34, and the list starts again at its first page as
    // 2, 4, 5 and so on. From here an item's index no longer gives its level, so item 1 is level
    // 4.
    sel->ShowPfBtnClick();  // leave the crowned levels out
    EXPECT_EQ(sel->mItemCount(), 34);
    EXPECT_EQ(sel->mItemArray[0]->mapdata.ID, 2);
    sel->mItemArray[1]->BtnClick();  // level 4, the next one
    frames(2);
    EXPECT_EQ(GameConfigData::mCurrentMap, 4);
    EXPECT_EQ(UIManager::Instance().current(), UI_MapPanel::mInstance);
}

TEST_F(RunPanelTest, ADestroyedSelectionIsNoLongerTheLiveOne) {
    UI_Main::mInstance->SelectMapBtn();
    frames(2);
    UI_SelectMapsPanel* sel = UI_SelectMapsPanel::mInstance;
    ASSERT_NE(sel, nullptr);
    // After this call sel may point to freed memory, so only the static mInstance is looked at.
    engine::destroy(&sel->gameObject());
    frames(1);
    // The level items ask it for the next level: they must find none rather than a freed panel.
    EXPECT_EQ(UI_SelectMapsPanel::mInstance, nullptr);
}
