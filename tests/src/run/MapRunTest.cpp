// Tests src/run/MapRun.h: the frame step's rules on small laid paths.
#include "src/run/MapRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/src/run/RunFixture.h"

using namespace runfixture;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Steps until `until` holds or the run ends (at most ten minutes of frames).
void runUntil(MapRun& run, const std::function<bool(const MapRun&)>& until) {
    for (int i = 0; i < 36000 && run.outcome == MapRun::Outcome::Running && !until(run); ++i)
        run.Step(kDt, false);
}

// Steps to the middle of the cell of node `n`, then taps.
void tapAtNode(MapRun& run, int n) {
    const RunCell c = run.node(n)->cell();
    runUntil(run, [&](const MapRun& r) {
        const RunCell at = r.worldToCell(r.pos1);
        const float s = r.cellSize();
        const float ax = r.pos1.x / s - at.x, ay = r.pos1.y / s - at.y;
        const bool sideways = r.rotationZ != 0;
        const float along = sideways ? ((r.rotationZ > 0) == r.climbing() ? 1 - ax : ax)
                                     : (r.climbing() ? ay : 1 - ay);
        return at == c && along >= 0.5f;
    });
    run.Step(kDt, true);
}

MapRun started(const catData& cat) {
    MapRun run;
    EXPECT_TRUE(run.Start(kMap, &cat));
    return run;
}

}  // namespace

TEST(MapRun, TurnsWinOnTheFinishAndTapsInTheFirstRowsDoNothing) {
    const catData cat = plainCat();
    struct Case {
        const char* codes;
        int direction;
        int tapAt;   // node to tap at
        int lostAt;  // -1: won
    };
    const Case cases[] = {
        {"SSLIIE", 1, 2, -1},
        {"SSJIIE", 1, 2, -1},
        {"SSLIIE", 2, 2, -1},
        {"SSJIIE", 2, 2, -1},
        {"SSSLIJSE", 2, 3, 5},  // the turn back is never tapped: off the road
                                // past the "J"
        {"SLIIE", 1, 1, 1},     // row 1: the tap is ignored and the cat runs on
        {"SSSLIIE", 1, 2, 2},   // one tile early: turns off the road
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codes) + (c.direction == 1 ? " climbing" : " descending"));
        loadMap({c.codes}, c.direction);
        MapRun run = started(cat);
        tapAtNode(run, c.tapAt);
        runUntil(run, [](const MapRun&) { return false; });
        EXPECT_EQ(run.outcome, c.lostAt < 0 ? MapRun::Outcome::Won : MapRun::Outcome::Lost);
        EXPECT_EQ(run.lostAt, c.lostAt);
    }
}

TEST(MapRun, JumpCrossesTheGapAndASecondTapInTheAirChangesNothing) {
    const catData cat = plainCat();
    loadMap({"SSSIODOSSSE"}, 1);
    {
        MapRun run = started(cat);
        tapAtNode(run, 4);
        EXPECT_TRUE(run.IsJump);
        EXPECT_EQ(run.FoucsNode, 6);  // over the gap to the landing
        const engine::Vec2 from = run.startpos;
        run.Step(kDt, false);
        run.Step(kDt, true);  // again while airborne
        EXPECT_EQ(run.FoucsNode, 6);
        EXPECT_EQ(run.startpos.y, from.y);
        runUntil(run, [](const MapRun&) { return false; });
        EXPECT_EQ(run.outcome, MapRun::Outcome::Won);
        EXPECT_TRUE(run.path.GemPoints.empty());  // every pearl touched on the way
    }
    {
        MapRun run = started(cat);  // no jump: falls in the gap
        runUntil(run, [](const MapRun&) { return false; });
        EXPECT_EQ(run.outcome, MapRun::Outcome::Lost);
        EXPECT_EQ(run.lostAt, 5);
    }
}

TEST(MapRun, JumpWithoutANodeTwoOnKeepsTheFocus) {
    loadMap({"SSSIO"}, 1);
    const catData cat = plainCat();
    MapRun run = started(cat);
    runUntil(run, [](const MapRun& r) { return r.worldToCell(r.pos1).y == 4; });
    run.MoveDirection = Direction::Jump;
    const int focus = run.FoucsNode;
    run.Operating();
    EXPECT_TRUE(run.IsJump);
    EXPECT_EQ(run.FoucsNode, focus);
}

TEST(MapRun, JumpEndsAtEqualDistanceClimbingAndBeyondItOtherwise) {
    // The cat stands (dt 0) on the focus node; the node before it gives the jump's direction.
    struct Case {
        std::vector<std::string> terrains;
        int direction;
        int focus;
        engine::Vec2 travelled;
        bool ends;
    };
    const Case cases[] = {
        {{"SSSSSSE"}, 1, 4, {0, 3}, true},  // climbing: equal is enough
        {{"SSSSSSE"}, 1, 4, {0, 2.99f}, false},
        {{"SSSSSSE"}, 2, 4, {0, -3}, false},  // descending: must pass it
        {{"SSSSSSE"}, 2, 4, {0, -3.01f}, true},
        {{"SSSLSSSSE"}, 1, 6, {-3, 0}, false},  // sideways: must pass it
        {{"SSSLSSSSE"}, 1, 6, {-3.01f, 0}, true},
    };
    const catData cat = plainCat();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terrains[0] + " " + std::to_string(c.travelled.x + c.travelled.y));
        loadMap(c.terrains, c.direction);
        MapRun run = started(cat);
        run.FoucsNode = c.focus;
        const RunCell cell = run.node(c.focus)->cell();
        run.pos1 = {cell.x + 0.5f, cell.y + 0.5f};
        run.startpos = run.pos1 - c.travelled;
        run.IsJump = true;
        run.Step(0, false);
        EXPECT_EQ(run.IsJump, !c.ends);
    }
}

TEST(MapRun, CheckTileWindowIsOpenAtBothEnds) {
    loadMap({"SSSIIIE"}, 1);
    // A narrow tolerance puts both ends of the window of an "I" inside its cell.
    const float j = -0.375f;
    const catData cat = plainCat(j);
    const float lo = 0.5f - j, hi = 1.3f + j;
    struct Case {
        float x;
        bool lost;
    };
    const Case cases[] = {{lo, true},
                          {std::nextafter(lo, 1.0f), false},
                          {std::nextafter(hi, 0.0f), false},
                          {hi, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        MapRun run = started(cat);
        run.FoucsNode = 3;
        run.pos1 = {c.x, 3.5f};
        run.Step(0, false);
        EXPECT_EQ(run.outcome == MapRun::Outcome::Lost, c.lost);
    }
}

TEST(MapRun, MapOneShowsAtMostTwoTutorialOverlays) {
    loadMap({"SSSLIIJSSLIIJSSE"}, 1, 1, 3, false, 1);
    const catData cat = plainCat();
    MapRun run;
    ASSERT_TRUE(run.Start(1, &cat));
    for (int overlay : {3, 6}) {
        runUntil(run, [](const MapRun& r) { return r.tutorialOpen; });
        ASSERT_TRUE(run.tutorialOpen);
        EXPECT_EQ(run.FoucsNode, overlay);
        run.Step(kDt, true);  // frozen: neither the cat nor a tap moves
        EXPECT_TRUE(run.IsShow);
        run.ClickTutorial();  // the overlay's tap performs the action
    }
    // From here the player taps alone, with the hint finger on the arrows.
    runUntil(run, [](const MapRun& r) { return r.fingerShown || r.tutorialOpen; });
    EXPECT_FALSE(run.tutorialOpen);
    tapAtNode(run, 9);
    tapAtNode(run, 12);
    runUntil(run, [](const MapRun& r) { return r.tutorialOpen; });
    EXPECT_EQ(run.outcome, MapRun::Outcome::Won);
    EXPECT_EQ(run.m_TutorialNum, 4);  // two overlays and two taps at arrows
}

TEST(MapRun, NothingToRunIsALossNotAHang) {
    const catData cat = plainCat();
    struct Case {
        std::vector<std::string> terrains;
        int direction;
        bool starts;
    };
    const Case cases[] = {{{"S"}, 1, false},
                          {{""}, 1, false},
                          {{"SSSS"}, 0, false},
                          {{"SSSS"}, 1, true}};  // no finish: runs off the end
    for (const Case& c : cases) {
        loadMap(c.terrains, c.direction);
        MapRun run;
        EXPECT_EQ(run.Start(kMap, &cat), c.starts);
        runUntil(run, [](const MapRun&) { return false; });
        EXPECT_EQ(run.outcome, MapRun::Outcome::Lost);
    }
    MapRun none;
    EXPECT_FALSE(none.Start(99, &cat));
    EXPECT_EQ(none.outcome, MapRun::Outcome::Lost);
}
