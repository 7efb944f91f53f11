// Tests src/run/RunSolver.h on the shipped tables: every map level can be won, and a replay of
// map 1's taps (in the bot script format) is deterministic.
#include "src/run/RunSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/mapsData.h"

namespace {

class ShippedMaps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TableManager::loadTablesNow();
        ASSERT_TRUE(TableManager::s_bFinish);
    }
    static const catData* cat(int id) { return TableWrapper<catData>::Instance->GetData(id); }
};

}  // namespace

TEST_F(ShippedMaps, SolverWinsEveryMapWithEveryPearlForTheSlowestAndFastestCat) {
    const auto& maps = TableWrapper<mapsData>::Instance->GetDictionary();
    ASSERT_GE(maps.size(), 30u);
    const int top = static_cast<int>(TableWrapper<catData>::Instance->GetDictionary().size());
    int tightest = 1000;
    for (const auto& [id, map] : maps) {
        for (int catId : {1, top}) {
            SCOPED_TRACE("map " + std::to_string(id) + " cat " + std::to_string(catId));
            const RunSolution s = RunSolver::solve(id, cat(catId));
            EXPECT_EQ(s.outcome, MapRun::Outcome::Won) << "lost at node " << s.lostAt;
            EXPECT_EQ(s.pearlsLeft, 0u);
            if (s.outcome != MapRun::Outcome::Won) continue;
            const int margin = RunSolver::tightestMargin(id, cat(catId), s, 12);
            std::cout << "map " << id << " cat " << catId << ": " << s.taps.size() << " taps, "
                      << s.frames << " frames, tightest margin " << margin << " frames\n";
            // Every timed tap may fall a few frames early or late: a person can make it.
            EXPECT_GE(margin, 3);
            tightest = std::min(tightest, margin);
        }
    }
    std::cout << "tightest margin over all maps: " << tightest << " frames\n";
}

TEST_F(ShippedMaps, ReplayOfMapOneIsDeterministic) {
    const catData* first = cat(1);
    const RunSolution solved = RunSolver::solve(1, first);
    ASSERT_EQ(solved.outcome, MapRun::Outcome::Won);
    // Through the bot script's text and back, as the real game is driven.
    const std::string script = RunSolver::toBotScript(solved.taps, 1, 540, 1200);
    std::cout << "map 1 for the bot (run frames from 1):\n" << script;
    const std::vector<RunTap> taps = RunSolver::fromBotScript(script, 1);
    ASSERT_EQ(taps.size(), solved.taps.size());
    const RunSolution again = RunSolver::replayTaps(1, first, taps);
    EXPECT_EQ(again.outcome, MapRun::Outcome::Won);
    EXPECT_EQ(again.frames, solved.frames);

    // Without the jump tap the cat falls into the gap.
    MapRun laid;
    ASSERT_TRUE(laid.Start(1, first));
    int gap = -1;
    for (size_t i = 0; i < laid.path.linkedPoints.size() && gap < 0; ++i)
        if (laid.path.linkedPoints[i].TileType == "D") gap = static_cast<int>(i);
    ASSERT_GE(gap, 0);
    std::vector<RunTap> noJump = taps;
    noJump.pop_back();  // map 1 ends with its gap
    const RunSolution fell = RunSolver::replayTaps(1, first, noJump);
    EXPECT_EQ(fell.outcome, MapRun::Outcome::Lost);
    EXPECT_EQ(fell.lostAt, gap);

    // A second jump tap while airborne changes nothing.
    std::vector<RunTap> twice = taps;
    twice.push_back({taps.back().frame + 6, false});
    const RunSolution same = RunSolver::replayTaps(1, first, twice);
    EXPECT_EQ(same.outcome, MapRun::Outcome::Won);
    EXPECT_EQ(same.frames, solved.frames);
}
