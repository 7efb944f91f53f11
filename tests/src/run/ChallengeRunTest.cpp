// Tests src/run/ChallengeRun.h: the reward thresholds, the stage advance, the revive rules, the
// tickets, the chained path on small tables and a three-map challenge of the shipped tables.
#include "src/run/ChallengeRun.h"

#include <gtest/gtest.h>

#include "src/player/PlayerData.h"
#include "src/run/RunSolver.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/terrainsData.h"
#include "src/tables/tilesData.h"
#include "src/tables/worshipData.h"

namespace {

using cats::challenge::Ticket;

TEST(ChallengeRules, DiamondsByMarkersPassed) {
    // 101 nodes: the node index reached is the percent.
    struct Case {
        // Each marker is worth a whole-number share of 100: three markers give 33, 66 and 99, so
        // 99 % already pays all three; five give steps of 20, so 79 % pays 3. No markers pay
        // nothing.
        int reached, markers, diamonds;
    } cases[] = {{0, 3, 0},  {32, 3, 0},  {33, 3, 1},  {65, 3, 1}, {66, 3, 2},
                 {98, 3, 2}, {99, 3, 3},  {100, 3, 3}, {19, 5, 0}, {20, 5, 1},
                 {79, 5, 3}, {100, 5, 5}, {100, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reached) + "% of " + std::to_string(c.markers));
        // The percent is the reached index over the last index, here 100, hence 101 nodes.
        const cats::challenge::Reward r = cats::challenge::rewardFor(c.reached, 101, c.markers);
        EXPECT_EQ(r.diamonds, c.diamonds);
        EXPECT_DOUBLE_EQ(r.percent, c.reached);
    }
    // A chain of one node (or none) divides by nothing.
    EXPECT_EQ(cats::challenge::rewardFor(0, 1, 3).diamonds, 0);
    // With no nodes the last index would be -1, so this case needs the same guard as a single
    // node.
    EXPECT_EQ(cats::challenge::rewardFor(0, 0, 3).diamonds, 0);
}

TEST(ChallengeRules, OnlyTheLastNodeAdvancesTheStageAndTheLastStageTheLevel) {
    challengeData level;
    level.ID = 4;
    // Stage 3 is therefore the last one: finishing it moves level 4, stage 3 to level 5, stage 1.
    level.NumberOfChallenges = 3;
    struct Case {
        int reached, cp;
        bool advanced;
        int lvAfter, cpAfter;
    } cases[] = {
        {0, 1, false, 4, 1}, {18, 2, false, 4, 2}, {19, 1, true, 4, 2}, {19, 3, true, 5, 1}};
    // The chain has 20 nodes, so only index 19 counts as finished. Index 18 leaves level and stage
    // as they were, however close it came.
    for (const Case& c : cases) {
        Player::PlayMapInfo info;
        info.challengenLv = 4;
        info.challengenCp = c.cp;
        EXPECT_EQ(cats::challenge::advanceStage(info, &level, c.reached, 20), c.advanced)
            << c.reached;
        EXPECT_EQ(info.challengenLv, c.lvAfter);
        EXPECT_EQ(info.challengenCp, c.cpAfter);
    }
    Player::PlayMapInfo info;
    info.challengenLv = 9;
    info.challengenCp = 1;
    // The last node is reached here, yet without a row the number of stages is unknown, so the
    // call returns false and leaves the stage alone.
    EXPECT_FALSE(cats::challenge::advanceStage(info, nullptr, 19, 20));  // a level without a row
    EXPECT_EQ(info.challengenCp, 1);
}

TEST(ChallengeRules, RevivesOfADay) {
    worshipData type2, type1;
    type2.Type = 2;
    type2.Value = 2;
    type1.Type = 1;
    type1.Value = 5;
    // The first revive needs no worshipped cat. Later ones need type 2 and fewer uses than its
    // value plus the allowance: 2 + 1 lets 2 used pass and stops 3. Type 1 does not help, whatever
    // its value. The last case has 4 used against 2 + 9 and is still refused, so the sum is not
    // the only limit.
    struct Case {
        int used;
        const worshipData* worship;
        int allowance;
        bool offered;
    } cases[] =
        {
            {0, nullptr, 1, true}, {1, nullptr, 1, false}, {1, &type1, 1, false},
            {1, &type2, 1, true},  {2, &type2, 1, true},   {3, &type2, 1, false},
            {2, &type2, 0, false},  // value 2 + allowance 0: the second revive was the last
            {4, &type2, 9, false},
        };
    for (const Case& c : cases)
        EXPECT_EQ(cats::challenge::canRevive(c.used, c.worship, c.allowance), c.offered)
            << "used " << c.used << " type " << (c.worship ? c.worship->Type : 0);
}

TEST(ChallengeRules, ReviveRestartsAtTheStartOrTheFirstMapsFinish) {
    // Three maps: the first map's share is 33 %; past it the cat restarts at its finish, however
    // far it came.
    EXPECT_EQ(cats::challenge::reviveMarker(0, 101, 3), -1);
    // -1 stands for the start and 0 for the first map's finish. The limit itself still counts as
    // the first map, although the same 33 % already earns a diamond in `rewardFor`.
    EXPECT_EQ(cats::challenge::reviveMarker(33, 101, 3), -1);
    EXPECT_EQ(cats::challenge::reviveMarker(34, 101, 3), 0);
    EXPECT_EQ(cats::challenge::reviveMarker(95, 101, 3), 0);
    // Zero maps must not divide by zero; any progress then counts as past the first map.
    EXPECT_EQ(cats::challenge::reviveMarker(50, 101, 0), 0);
}

TEST(ChallengeRules, TicketsFreeFirstThenVideoThenNone) {
    Player::PlayMapInfo info;
    info.challengeNumber = 2;
    info.adNumber = 1;
    // Each call spends the ticket it returns, so the order of these lines matters. Video tickets
    // are touched only when the free ones are gone, and a refused call leaves both counters at 0,
    // not below.
    EXPECT_EQ(cats::challenge::takeTicket(info), Ticket::Free);
    EXPECT_EQ(cats::challenge::takeTicket(info), Ticket::Free);
    EXPECT_EQ(cats::challenge::takeTicket(info), Ticket::Video);
    EXPECT_EQ(cats::challenge::takeTicket(info), Ticket::None);
    EXPECT_EQ(info.challengeNumber, 0);
    EXPECT_EQ(info.adNumber, 0);
}

// Straight climbing maps 2 … 4 of seven rows each; E and N have a second picture.
class SmallChain : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TableWrapper<tilesData>::parse(R"({"JsonUtility": [
            {"ID": 2, "Code": "N", "ResPath": ["n0", "n1"]},
            {"ID": 8, "Code": "E", "ResPath": ["e0", "e1"]}]})"));
        ASSERT_TRUE(TableWrapper<terrainsData>::parse(
            R"({"JsonUtility": [{"ID": 1, "TileGroup": [2, 2, 2, 2, 2, 2, 8]}]})"));
        // All three maps use the same seven-tile terrain, so any draw gives the same chain. Map 3
        // differs in direction, scale and speed to show whether a map's own row leaks into the
        // chain.
        ASSERT_TRUE(TableWrapper<mapsData>::parse(R"({"JsonUtility": [
            {"ID": 2, "Direction": 1, "Scale": 1, "Speed": 3, "Terrain": [1]},
            {"ID": 3, "Direction": 2, "Scale": 2, "Speed": 9, "Terrain": [1]},
            {"ID": 4, "Direction": 1, "Scale": 1, "Speed": 3, "Terrain": [1]}]})"));
        // `Max` is exclusive: 2 to 5 draws from maps 2, 3 and 4. Level 2 draws only 40 and 41,
        // which the map table lacks.
        ASSERT_TRUE(TableWrapper<challengeData>::parse(R"({"JsonUtility": [
            {"ID": 1, "RandomMapId": {"Min": 2, "Max": 5}, "MapNumber": 3, "RewardDiamond": 3,
             "NumberOfChallenges": 2},
            {"ID": 2, "RandomMapId": {"Min": 40, "Max": 42}, "MapNumber": 3, "RewardDiamond": 3,
             "NumberOfChallenges": 2}]})"));
        cat_.ID = 1;
        cat_.JudgmentSize = 0.25f;
    }
    catData cat_;
    // A fixed seed keeps the drawn maps the same from run to run.
    std::mt19937 rnd_{7};
};

TEST_F(SmallChain, ChainClimbsFromMapToMapAndOnlyTheFinalFinishWins) {
    ChallengeRun c;
    ASSERT_TRUE(c.Start(1, &cat_, false, rnd_, 6));
    ASSERT_EQ(c.MapNumberList.size(), 3u);
    for (int32_t id : c.MapNumberList) EXPECT_TRUE(id >= 2 && id <= 4) << id;
    // Three maps of seven tiles each; the finishes lie at rows 6, 13 and 20.
    ASSERT_EQ(c.nodes(), 21);
    // One column: each map continues on the cell after the one before, however it ran alone.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(c.run.path.linkedPoints[i].cell(), (RunCell{0, i}));
    EXPECT_EQ(c.run.path.road.get({0, 6})->picture, "e1");  // intermediate finishes
    // The second picture is not limited to the finish tile: the "N" before it has it too, while
    // the last map keeps the first picture.
    EXPECT_EQ(c.run.path.road.get({0, 5})->picture, "n1");
    EXPECT_EQ(c.run.path.road.get({0, 20})->picture, "e0");
    EXPECT_EQ(c.run.path.road.get({0, 19})->picture, "n0");
    ASSERT_EQ(c.labels.size(), 3u);
    EXPECT_EQ(c.labels[0].percent, 33);
    EXPECT_EQ(c.labels[1].percent, 66);
    // The last label reads 100, though its marker below sits at 0.99: markers keep the
    // whole-number shares by which `rewardFor` pays.
    EXPECT_EQ(c.labels[2].percent, 100);
    EXPECT_EQ(c.labels[1].finish, (RunCell{0, 13}));
    ASSERT_EQ(c.markers.size(), 3u);
    EXPECT_FLOAT_EQ(c.markers[2], 0.99f);
    // The run's speed and scale are the first map's, and everything climbs.
    EXPECT_EQ(c.run.mapsdata->ID, c.MapNumberList[0]);
    // Map 3's own row says 2, so the chain cannot simply take the direction of whichever map comes
    // first.
    EXPECT_EQ(c.run.mapsdata->Direction, 1);

    // Straight up with no tap: both intermediate "E" are run over.
    const RunSolution s = RunSolver::Play(c.run);
    EXPECT_EQ(s.outcome, MapRun::Outcome::Won);
    // The solver plays the run it is given, so `c.run` now stands at its last node, 20 of 21,
    // which is the index `advanceStage` asks for.
    EXPECT_EQ(c.run.m_CurrentIndex, 20);
    Player::PlayMapInfo info;
    info.challengenLv = 1;
    info.challengenCp = 1;
    EXPECT_TRUE(cats::challenge::advanceStage(info, &*c.level, c.run.m_CurrentIndex, c.nodes()));
    EXPECT_EQ(cats::challenge::rewardFor(c.run.m_CurrentIndex, c.nodes(), c.RewardDiamond).diamonds,
              3);
}

TEST_F(SmallChain, ReviveLaysTheSameMapsAndPlacesTheCatAtTheMarker) {
    ChallengeRun c;
    ASSERT_TRUE(c.Start(1, &cat_, false, rnd_, 6));
    const std::vector<int32_t> drawn = c.MapNumberList;
    for (int32_t marker : {-1, 0}) {
        SCOPED_TRACE(marker);
        // Marker -1 puts the cat on the first cell, marker 0 on the first map's finish at row 6.
        // The maps are laid again from the stored list, not drawn anew.
        ASSERT_TRUE(c.Revive(marker, &cat_, rnd_, 6));
        EXPECT_EQ(c.MapNumberList, drawn);
        EXPECT_EQ(c.run.cellPos, marker < 0 ? (RunCell{0, 0}) : (RunCell{0, 6}));
        EXPECT_EQ(c.run.FoucsNode, marker < 0 ? 0 : 6);
        // Progress starts again from 0 even when the cat stands on node 6; the two indexes are
        // separate.
        EXPECT_EQ(c.run.m_CurrentIndex, 0);
        // Playing to the end also leaves a finished run behind, so the second pass shows that a
        // revive resets the outcome.
        EXPECT_EQ(RunSolver::Play(c.run).outcome, MapRun::Outcome::Won);
    }
}

TEST_F(SmallChain, LevelOrMapsWithoutRowsLoseAtOnce) {
    ChallengeRun none;
    EXPECT_FALSE(none.Start(9, &cat_, false, rnd_, 6));  // no such level
    // A failed start still sets the outcome, so code that only watches the run sees it end.
    EXPECT_EQ(none.run.outcome, MapRun::Outcome::Lost);
    EXPECT_EQ(none.nodes(), 0);
    ChallengeRun missing;
    EXPECT_FALSE(missing.Start(2, &cat_, false, rnd_, 6));  // maps 40 and 41 have no rows
    EXPECT_EQ(missing.run.outcome, MapRun::Outcome::Lost);
    // The maps are drawn before their rows are looked up, so the list is full even though the
    // start failed.
    EXPECT_EQ(missing.MapNumberList.size(), 3u);
    // Fewer labels than maps: the maps past them are not laid, the percentages count them all.
    ChallengeRun two;
    ASSERT_TRUE(two.Start(1, &cat_, false, rnd_, 2));
    EXPECT_EQ(two.nodes(), 14);
    // Two of three maps are laid, yet the second label stays at 66 and does not become 100.
    EXPECT_EQ(two.labels[1].percent, 66);
}

TEST_F(SmallChain, LossOnTheFirstNodeEarnsNothingAndDoesNotAdvance) {
    ChallengeRun c;
    ASSERT_TRUE(c.Start(1, &cat_, false, rnd_, 6));
    // Cleared after the start, so the chain is laid normally and only the ground is missing when
    // the cat gets there.
    c.run.path.road.clear({0, 1});  // a hole under the second tile
    EXPECT_EQ(RunSolver::Play(c.run).outcome, MapRun::Outcome::Lost);
    Player::PlayMapInfo info;
    info.challengenLv = 1;
    info.challengenCp = 1;
    // With 21 nodes the first diamond needs index 7 (7 of 20 is 35 %, 6 of 20 only 30 %), far
    // beyond this fall.
    EXPECT_EQ(cats::challenge::rewardFor(c.run.m_CurrentIndex, c.nodes(), 3).diamonds, 0);
    EXPECT_FALSE(cats::challenge::advanceStage(info, &*c.level, c.run.m_CurrentIndex, c.nodes()));
    EXPECT_EQ(info.challengenCp, 1);
}

TEST(ShippedChallenge, SolverWinsEveryLevelsChainsForTheSlowestAndFastestCat) {
    // Tables are shared by the whole process and `SmallChain` leaves its small ones installed, so
    // the shipped ones must be loaded before any lookup.
    TableManager::loadTablesNow();
    ASSERT_TRUE(TableManager::s_bFinish);
    const auto& cats = TableWrapper<catData>::Instance->GetDictionary();
    // Uses the number of cats as the highest ID, which relies on the IDs running from 1 without
    // gaps.
    const int top = static_cast<int>(cats.size());
    for (const auto& [lv, level] : TableWrapper<challengeData>::Instance->GetDictionary()) {
        for (int catId : {1, top}) {
            const catData* cat = TableWrapper<catData>::Instance->GetData(catId);
            for (uint32_t seed = 1; seed <= 8; ++seed) {
                SCOPED_TRACE("level " + std::to_string(lv) + " cat " + std::to_string(catId) +
                             " seed " + std::to_string(seed));
                // A new generator for each case lets a failure be repeated from the level, cat and
                // seed in the trace alone.
                std::mt19937 rnd(seed);
                ChallengeRun c;
                ASSERT_TRUE(c.Start(lv, cat, false, rnd, 6));
                ASSERT_EQ(c.MapNumberList.size(), static_cast<size_t>(level.MapNumber));
                const RunSolution s = RunSolver::Play(c.run);
                EXPECT_EQ(s.outcome, MapRun::Outcome::Won)
                    << "lost at node " << s.lostAt << " of " << c.nodes();
                // Winning is not enough: the stage advances only if the index also stands on the
                // last node.
                EXPECT_EQ(c.run.m_CurrentIndex, c.nodes() - 1);
            }
        }
    }
    // Level 1 chains three maps.
    EXPECT_EQ(TableWrapper<challengeData>::Instance->GetData(1)->MapNumber, 3);
}

}  // namespace
