// Tests src/board/UI_GridPanel.h and GameManagerBoard.cpp: waiting boxes, boxes and their
// countdown, level-up timing, the first cat, stored boards that cannot stand as they are, the
// merge that auto merge asks for, and records that come back after a restart.
// Sections: helpers, boxes, new cats and level-ups, stored records, merges and restarts, sounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/SoundPlayer.h"
#include "src/base/BigGold.h"
#include "src/board/BoardArt.h"
#include "src/player/JsonHelper.h"
#include "src/sound/SoundManager.h"
#include "src/tables/UIFormData.h"
#include "tests/src/board/BoardFixture.h"

namespace {

// ---- helpers ------------------------------------------------------------------------------------

using board_test::BoardTest;
using board_test::Cat;

bool panelExists(UIPanelType kind) {
    const UIFormData* row = TableWrapper<UIFormData>::Instance->GetData(static_cast<int32_t>(kind));
    return row && cats::board::art::hasTemplate(row->Path);
}

// ---- boxes --------------------------------------------------------------------------------------

TEST_F(BoardTest, TwoFreeCellsTakeTheOldestTwoOfFiveWaitingBoxesNewestFirst) {
    const int32_t cells = level(pd().Level()).SpaceNum;
    std::vector<Cat> cats;
    for (int32_t i = 0; i < cells - 2; ++i) cats.push_back({i + 2, 1});  // cells 0 and 1 free
    setBoard(cats);
    pd().AirdropCatIdList = {{2, 0}, {3, 1}, {4, 2}, {5, 0}, {6, 1}};
    grid->RefreshCatData();
    // Position 1 first into the lowest cell, then position 0.
    EXPECT_EQ(catAt(0), 3);
    EXPECT_EQ(at(0)->BoxType, 1);
    EXPECT_EQ(catAt(1), 2);
    EXPECT_EQ(at(1)->BoxType, 0);
    EXPECT_TRUE(at(0)->IsBox && at(1)->IsBox);
    ASSERT_EQ(pd().AirdropCatIdList.size(), 3u);
    EXPECT_EQ(pd().AirdropCatIdList[0].CatId, 4);
    EXPECT_EQ(pd().AirdropCatIdList[2].CatId, 6);
    // Stored as they are.
    auto stored = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->AirdropCatIdList.size(), 3u);
    EXPECT_EQ(stored->CatAllDataList.size(), static_cast<size_t>(cells));
    frame();
    EXPECT_TRUE(agree());
}

TEST_F(BoardTest, ABoxOpensAtTheEndOfItsCountdownOrOnceWhenTapped) {
    setBoard({{0, 2, true, 1}, {1, 5, true, 2}});
    grid->RefreshCatData();
    frame();
    // The falling model first, the resting one 2 s later; the flag is stored.
    EXPECT_TRUE(at(0)->IsChangeBox);
    ASSERT_NE(viewsIn(0)[0]->m_BoxObj->transform().find("FreeBoxFall"), nullptr);
    run(2.1f);
    EXPECT_NE(viewsIn(0)[0]->m_BoxObj->transform().find("FreeBox"), nullptr);
    EXPECT_EQ(viewsIn(0)[0]->m_BoxObj->transform().find("FreeBoxFall"), nullptr);

    // Tapped twice: opens once, then it is an ordinary cat that can be dragged.
    const auto box = cellCentre(1);
    tap(box);
    EXPECT_FALSE(at(1)->IsBox);
    EXPECT_FALSE(viewsIn(1)[0]->IsBox());
    const size_t children = viewsIn(1)[0]->m_CatObj->transform().childCount();
    tap(box);
    EXPECT_EQ(viewsIn(1)[0]->m_CatObj->transform().childCount(), children);
    EXPECT_TRUE(agree());

    const int whole = static_cast<int>(GameConfigData::freeRoleBoxShowTime);
    ASSERT_GT(whole, 2);
    run(static_cast<float>(whole) - 3.0f);
    EXPECT_TRUE(at(0)->IsBox);
    run(1.5f);
    EXPECT_FALSE(at(0)->IsBox);
    EXPECT_TRUE(agree());
    auto stored = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    ASSERT_TRUE(stored.has_value());
    for (const auto& r : stored->CatAllDataList) EXPECT_FALSE(r.IsBox);
}

TEST_F(BoardTest, ABoxCountsOnThroughARebuildAndAFullCountdownAfterARestart) {
    const int whole = static_cast<int>(GameConfigData::freeRoleBoxShowTime);
    setBoard({{2, 3, true, 0}});
    grid->RefreshCatData();
    run(static_cast<float>(whole) - 2.0f);
    const int64_t id = UI_CatItem::boxTimerId(at(2)->Guid);
    const int64_t left = timers.countdown(id)->curTime;
    EXPECT_LE(left, 3);
    EXPECT_TRUE(at(2)->IsBox);
    // A rebuild in the same run keeps the countdown; the gold pop timer keeps its id.
    grid->RefreshCatData();
    EXPECT_EQ(timers.countdown(id)->curTime, left);
    EXPECT_NE(timers.eventTimer(at(2)->Guid), nullptr);
    run(static_cast<float>(left) + 0.5f);
    EXPECT_FALSE(at(2)->IsBox);

    // After a restart every closed box counts the whole time again.
    setBoard({{2, 3, true, 0}});
    pd().CatAllDataList[0].IsSetfreeRoleBoxShowTime = true;
    pd().CatAllDataList[0].Guid = 77;
    MyTimer::TimerManager fresh;
    UI_GridPanel::setTimers(&fresh);
    Global::ResetCatBoxShowTime();
    grid->RefreshCatData();
    EXPECT_EQ(fresh.countdown(UI_CatItem::boxTimerId(77))->curTime, whole);
    UI_GridPanel::setTimers(&timers);
}

TEST_F(BoardTest, ABoxShownWhileAutoMergeRunsOpensAtOnce) {
    pd().AutoAllTime = 60;
    setBoard({{0, 2, true, 1}});
    grid->RefreshCatData();
    EXPECT_FALSE(at(0)->IsBox);
    frame();
    EXPECT_TRUE(agree());
}

TEST_F(BoardTest, GoldPopsTwiceAsOftenDuringASpeedUpForCatsShownSince) {
    setBoard({{0, 1}});
    grid->RefreshCatData();
    const float normal = timers.eventTimer(at(0)->Guid)->duration;
    EXPECT_FLOAT_EQ(normal, row(1).ProduceGoldInterval / 1000.0f);
    pd().ProfitSpeedUp = 2.0;
    ASSERT_TRUE(GameManager::CreateCatCell(&grid->gameObject(), 1));
    EXPECT_FLOAT_EQ(timers.eventTimer(at(1)->Guid)->duration, normal / 2);
    // The one shown before keeps its period until it is shown again.
    EXPECT_FLOAT_EQ(timers.eventTimer(at(0)->Guid)->duration, normal);
    // The pop shows the cat's gold and rises.
    UI_CatItem* view = viewsIn(0)[0];
    run(normal + 0.3f);
    EXPECT_EQ(view->m_ProduceGold->text(),
              "+" + Global::SetCurrencyShow(BigGold(row(1).ProduceGold)));
    EXPECT_GT(view->m_ProduceGold->alpha(), 0.5f);
    EXPECT_LT(view->m_ProduceGold->transform().localPosition().y, UI_CatItem::kPopStart.y);
}

// ---- new cats and level-ups ---------------------------------------------------------------------

TEST_F(BoardTest, ANewCatGoesToTheLowestFreeCellAndNothingIsMadeOnAFullBoard) {
    grid->RefreshCatData();
    ASSERT_TRUE(GameManager::CreateCatCell(&grid->gameObject(), 1));
    EXPECT_EQ(catAt(0), 1);
    EXPECT_FALSE(at(0)->IsBox);
    EXPECT_EQ(at(0)->ProduceGoldPreSecond(), row(1).ProduceGoldPreSecond);
    frame();
    EXPECT_EQ(viewsIn(0).size(), 1u);
    EXPECT_EQ(viewsIn(0)[0]->m_Lvl->text(), "1");

    const int32_t cells = grid->SpaceNum();
    for (int32_t i = 1; i < cells; ++i)
        ASSERT_TRUE(GameManager::StoreItem(&grid->gameObject(), {2, 1}));
    EXPECT_FALSE(GameManager::CreateCatCell(&grid->gameObject(), 1));
    EXPECT_FALSE(GameManager::StoreItem(&grid->gameObject(), {2, 1}));
    EXPECT_FALSE(GameManager::CreateCatCell(nullptr, 9999));
    EXPECT_EQ(pd().CatAllDataList.size(), static_cast<size_t>(cells));
    EXPECT_TRUE(agree());
}

TEST_F(BoardTest, LevelUpComesHalfASecondAfterTheResultAndTheButtonsWaitForIt) {
    engine::GameObject* startGo = engine::GameObject::create("Start", &screen->transform());
    engine::GameObject* challengeGo = engine::GameObject::create("Challenge", &screen->transform());
    grid->screen().startGameBtn =
        engine::Handle<engine::ui::Button>(startGo->addComponent<engine::ui::Button>());
    grid->screen().challengeBtn =
        engine::Handle<engine::ui::Button>(challengeGo->addComponent<engine::ui::Button>());
    int pushed = 0;
    GameHooks::instance().pushPanel = [&](int32_t) { ++pushed; };

    const playerData& one = level(1);
    pd().setLevel(1);
    pd().Exp = one.NextLvExp - row(1).Exp;  // one merge of level-1 cats fills the level
    pd().CurrentMaxLv = 5;
    pd().CurGoldString = "0";
    setBoard({{0, 1}, {1, 1}});
    grid->RefreshCatData();
    frame();
    dragCell(0, 1);
    EXPECT_FALSE(grid->screen().startGameBtn->interactable());
    EXPECT_FALSE(grid->screen().challengeBtn->interactable());
    run(0.8f);
    EXPECT_EQ(pd().Level(), 1);
    EXPECT_FALSE(grid->screen().startGameBtn->interactable());
    run(0.2f);
    EXPECT_EQ(pd().Level(), 2);
    EXPECT_EQ(pd().Exp, 0);
    EXPECT_TRUE(grid->screen().startGameBtn->interactable());
    EXPECT_TRUE(grid->screen().challengeBtn->interactable());
    if (panelExists(UIPanelType::PLAYERLVLPANEL)) {
        EXPECT_EQ(pushed, 1);
    } else {
        // No level-up panel to hand the reward to: nothing is asked of the panel manager, the
        // plain reward is paid and the board takes the new level's cells.
        EXPECT_EQ(pushed, 0);
        EXPECT_EQ(pd().CurGold(), BigGold(level(2).RewardGold));
        EXPECT_EQ(grid->SpaceNum(), level(2).SpaceNum);
    }
    EXPECT_TRUE(agree());
}

TEST_F(BoardTest, ANewTopCatIsHandedToTheGetCatPanelOnceAndTheTopLevelNeverLevelsUp) {
    int pushed = 0;
    GameHooks::instance().pushPanel = [&](int32_t kind) {
        if (kind == static_cast<int32_t>(UIPanelType::GETCATPANEL)) ++pushed;
    };
    int topLevels = 0;
    grid->screen().onNewTopLevel = [&] { ++topLevels; };
    const int32_t top = GameConfigData::maxPlayerLv;
    pd().setLevel(top);
    ASSERT_EQ(level(top).NextLvExp, -1);
    pd().CurrentMaxLv = 3;
    setBoard({{0, 3}, {1, 3}, {2, 3}, {3, 3}});
    grid->RefreshCatData();
    frame();
    dragCell(0, 1);
    dragCell(2, 3);  // a second merge to the same new level before the first hand-off
    EXPECT_EQ(pd().CurrentMaxLv, 4);
    EXPECT_EQ(pd().CurCatid(), 4);
    EXPECT_EQ(topLevels, 1);
    EXPECT_TRUE(GameConfigData::mIsGetNewCat);
    run(1.5f);
    EXPECT_EQ(pushed, panelExists(UIPanelType::GETCATPANEL) ? 1 : 0);
    EXPECT_FALSE(GameConfigData::mIsGetNewCat);
    EXPECT_EQ(pd().Level(), top);
    EXPECT_EQ(pd().Exp, 2 * row(3).Exp);
    // No panel came up: auto merge goes on.
    EXPECT_FALSE(GameConfigData::stopAuto);
}

// ---- stored records -----------------------------------------------------------------------------

TEST_F(BoardTest, StoredRecordsThatCannotStandAreMendedAndNoCatIsLost) {
    const int32_t cells = level(1).SpaceNum;
    engine::LogCapture log;
    setBoard({{1, 2}, {1, 5}, {cells + 3, 4}, {-1, 6}, {3, 9999}, {4, 7}});
    pd().CatAllDataList[5].Guid = pd().CatAllDataList[0].Guid;  // a repeated id
    pd().AirdropCatIdList = {{8, 1}};
    grid->RefreshCatData();
    frame();
    EXPECT_TRUE(agree());
    // The first record of a cell keeps it; the others take the lowest free cells.
    EXPECT_EQ(catAt(1), 2);
    EXPECT_EQ(catAt(0), 5);
    EXPECT_EQ(catAt(2), 4);
    EXPECT_EQ(catAt(3), 6);
    EXPECT_EQ(catAt(4), 7);
    EXPECT_NE(at(4)->Guid, at(1)->Guid);
    // The cat the tables do not know waits at the head of the queue, before the box that
    // waited already (which found a free cell).
    ASSERT_EQ(pd().AirdropCatIdList.size(), 1u);
    EXPECT_EQ(pd().AirdropCatIdList[0].CatId, 9999);
    EXPECT_EQ(catAt(5), 8);
    EXPECT_TRUE(log.contains("9999"));
    EXPECT_GE(log.count(engine::LogKind::Warning), 4u);
    // Mended records are stored.
    auto stored = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->CatAllDataList.size(), 6u);
}

TEST_F(BoardTest, WithoutTheLevelRowTheStoredRecordsAreLeftAlone) {
    // A level the tables do not know: the board cannot say where its edge is, so nothing is
    // moved to the queue and nothing is stored over the player's records.
    pd().setLevel(9999);
    setBoard({{0, 2}, {10, 5}, {30, 7}});
    grid->RefreshCatData();
    EXPECT_EQ(pd().CatAllDataList.size(), 3u);
    EXPECT_TRUE(pd().AirdropCatIdList.empty());
    EXPECT_FALSE(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData).has_value());
}

TEST_F(BoardTest, ABoardTooFullForItsStoredRecordsQueuesTheRest) {
    const int32_t cells = level(1).SpaceNum;
    std::vector<Cat> cats;
    for (int32_t i = 0; i < cells; ++i) cats.push_back({i, 1});
    cats.push_back({cells + 1, 6});
    cats.push_back({2, 7});
    setBoard(cats);
    grid->RefreshCatData();
    EXPECT_EQ(pd().CatAllDataList.size(), static_cast<size_t>(cells));
    ASSERT_EQ(pd().AirdropCatIdList.size(), 2u);
    EXPECT_EQ(pd().AirdropCatIdList[0].CatId, 6);
    EXPECT_EQ(pd().AirdropCatIdList[1].CatId, 7);
    // A sale lets the first of them back in.
    frame();
    drag(cellCentre(0), centre(deleteArea));
    EXPECT_EQ(catAt(0), 6);
    EXPECT_TRUE(agree());
}

// ---- merges and restarts ------------------------------------------------------------------------

TEST_F(BoardTest, MergePairRefusesWhatAutoMergeMustNotTouch) {
    const int32_t top = GameConfigData::maxCatLv;
    setBoard({{0, 2}, {1, 2}, {2, 5}, {3, 5, true}, {4, top}, {5, top}, {6, 3}, {7, 3}});
    grid->RefreshCatData();
    frame();
    EXPECT_FALSE(grid->mergePair(2, 3));  // a box
    EXPECT_FALSE(grid->mergePair(4, 5));  // the top level
    EXPECT_FALSE(grid->mergePair(0, 2));  // different cats
    EXPECT_FALSE(grid->mergePair(0, 0));

    // The player holds one of the pair.
    const auto from = cellCentre(6);
    press(from);
    moveTo(from, {from.x, from.y + 120});
    EXPECT_FALSE(grid->canMergePair(6, 7));
    EXPECT_FALSE(grid->mergePair(7, 6));
    EXPECT_TRUE(agree());
    release({5, 5});

    // A slid view comes back when refused, and merges when the pair is fine.
    UI_CatItem* slid = grid->viewAt(0);
    slid->transform().setParent(grid->transform().parent(), true);
    ASSERT_TRUE(grid->mergePair(0, 1));
    EXPECT_EQ(catAt(1), 3);
    EXPECT_EQ(at(0), nullptr);
    // The result is being presented: it cannot be merged again yet.
    EXPECT_FALSE(grid->mergePair(6, 1));
    EXPECT_EQ(catAt(6), 3);
    run(0.5f);
    EXPECT_TRUE(grid->mergePair(6, 1));
    EXPECT_EQ(catAt(1), 4);
    run(1.0f);
    EXPECT_TRUE(agree());
}

TEST_F(BoardTest, TheBoardComesBackTheSameAfterARestart) {
    setBoard({{0, 3}, {1, 3}, {2, 6, true, 2}, {5, 1}});
    pd().AirdropCatIdList = {{4, 0}};
    grid->RefreshCatData();
    frame();
    dragCell(0, 1);
    dragCell(5, 7);
    run(1.0f);
    const auto before = pd().CatAllDataList;

    // A new run: the records come from the store alone.
    Player::PlayerRecords fresh;
    Player::PlayerRecords::setCurrent(&fresh);
    auto stored = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    ASSERT_TRUE(stored.has_value());
    fresh.setPlayerData(std::move(*stored));
    grid->RefreshCatData();
    frame();
    const auto& after = pd().CatAllDataList;
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].Guid, before[i].Guid);
        EXPECT_EQ(after[i].Index, before[i].Index);
        EXPECT_EQ(after[i].CatId, before[i].CatId);
        EXPECT_EQ(after[i].IsBox, before[i].IsBox);
    }
    EXPECT_EQ(catAt(1), 4);
    EXPECT_EQ(catAt(7), 1);
    EXPECT_TRUE(agree());
    Player::PlayerRecords::setCurrent(&records);
}

}  // namespace

// ---- sounds -------------------------------------------------------------------------------------

namespace {

TEST_F(BoardTest, MergeBoxAndSaleSoundsReachTheSoundManager) {
    using engine::audio::AudioClip;
    engine::audio::AudioSystem::instance().setBackend(nullptr);
    SoundManager::flags().enableSF = [] { return true; };
    auto* go = engine::GameObject::create("SoundManager");
    go->setActive(false);
    auto* sm = go->addComponent<SoundManager>();
    sm->m_myac = {{AudioClip::silent("merge", 0.5), "", 1.0f},
                  {AudioClip::silent("boxopen", 0.4), "", 1.0f},
                  {AudioClip::silent("coin", 0.3), "", 1.0f}};
    go->setActive(true);
    auto* sale = deleteArea->addComponent<engine::ui::SoundPlayer>();
    sale->setClips({"coin"});
    grid->screen().deleteSound = engine::Handle<engine::ui::SoundPlayer>(sale);
    auto playing = [&](const std::string& name) {
        for (int i = 0; i < SoundManager::m_sfxChannelsNumber; ++i) {
            const auto& c = sm->sfxChannel(i);
            if (c.isPlaying() && c.clip() && c.clip()->name() == name) return true;
        }
        return false;
    };

    setBoard({{0, 2}, {1, 2}, {2, 4, true}, {3, 5}});
    grid->RefreshCatData();
    frame();
    dragCell(0, 1);
    EXPECT_FALSE(playing("merge"));  // the result's sound comes with the result
    run(0.45f);
    EXPECT_TRUE(playing("merge"));
    tap(cellCentre(2));
    EXPECT_TRUE(playing("boxopen"));
    drag(cellCentre(3), centre(deleteArea));
    EXPECT_TRUE(playing("coin"));
    SoundManager::flags() = {};
}

}  // namespace
