// Tests src/run/RunPath.h: the laying of climbing and descending paths from the tables.
#include "src/run/RunPath.h"

#include <gtest/gtest.h>

#include "tests/src/run/RunFixture.h"

using namespace runfixture;

namespace {

// Cells in running order, one for each node. Gap nodes are included although no road is laid on
// them, so an index here is also a node index.
std::vector<RunCell> cells(const RunPath& p) {
    std::vector<RunCell> out;
    for (const auto& n : p.linkedPoints) out.push_back(n.cell());
    return out;
}

// Lets the expected path be written as {x, y} pairs; x is the sideways cell, y the row.
std::vector<RunCell> pts(std::initializer_list<std::pair<int, int>> l) {
    std::vector<RunCell> out;
    for (auto [x, y] : l) out.push_back({x, y});
    return out;
}

}  // namespace

// The turn node already stores the direction the cat leaves by: node 2, the "L", says Left
// although it is reached going up. GemPoints holds node indices, not cells; 1 and 3 are the two
// "I" tiles.
TEST(RunPath, ClimbingTurnLaysCellsDirectionsPicturesAndPearls) {
    loadMap({"SILIE"}, 1);
    const RunPath p = DirectionUp(theMap());
    EXPECT_EQ(cells(p), pts({{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-2, 2}}));
    const auto& n = p.linkedPoints;
    EXPECT_EQ(n[0].Direction, Direction::Up);
    EXPECT_EQ(n[2].Direction, Direction::Left);
    EXPECT_TRUE(n[2].IsOperating);
    EXPECT_FALSE(n[1].IsOperating);
    EXPECT_EQ(p.overlay.get({0, 2})->picture, kArrowPicture);
    EXPECT_EQ(p.overlay.get({0, 2})->rotation, 180);
    EXPECT_EQ(p.road.get({-1, 2})->rotation, 90);
    EXPECT_EQ(p.road.get({-2, 2})->rotation, 270);
    EXPECT_EQ(p.road.get({-2, 2})->picture, "e0");
    EXPECT_EQ(p.GemPoints, (std::vector<size_t>{1, 3}));
    EXPECT_FALSE(p.overlay.has({-2, 2}));
}

// What a turn code does depends on the direction run into it: "J" turns Left into Down at node 4
// but Down into Right at node 6. Left means +x here and -x when climbing, so code that reads a
// node's Direction must also know which way the map runs.
TEST(RunPath, DescendingMirrorsTheCursorWithItsOwnRotations) {
    loadMap({"SILIJNJILE"}, 2);
    const RunPath p = DirectionDown(theMap());
    // Down, then "Left" toward +x, down again, then "Right" toward -x.
    EXPECT_EQ(cells(p), pts({{0, 0},
                             {0, -1},
                             {0, -2},
                             {1, -2},
                             {2, -2},
                             {2, -3},
                             {2, -4},
                             {1, -4},
                             {0, -4},
                             {0, -5}}));
    const auto& n = p.linkedPoints;
    EXPECT_EQ(n[2].Direction, Direction::Left);
    EXPECT_EQ(n[4].Direction, Direction::Down);
    EXPECT_EQ(n[6].Direction, Direction::Right);
    EXPECT_EQ(n[8].Direction, Direction::Down);
    // The notes beside these checks name the direction run into the tile, not the one it leaves
    // by.
    EXPECT_EQ(p.road.get({0, -2})->rotation, 180);     // Down "L"
    EXPECT_EQ(p.overlay.get({2, -2})->rotation, 270);  // Left "J"
    EXPECT_EQ(p.overlay.get({2, -4})->rotation, 180);  // Down "J"
    EXPECT_EQ(p.road.get({2, -3})->rotation, 180);     // Down "N"
    EXPECT_EQ(p.road.get({0, -5})->picture, "e0");
    EXPECT_EQ(p.road.get({0, -5})->rotation, 0);  // Down "E"
}

// An "O" takes its picture from its neighbours: o0 with no gap beside it, o1 with a gap on one
// side, o2 with gaps on both. Only an "O" whose next tile is "D" is a take-off, marked by IsEmpty.
TEST(RunPath, GapEdgesTakeOffLandAndPickTheirPictures) {
    struct Case {
        const char* codes;
        int direction;
        int edge;  // node of the "O" looked at
        const char* road;
        float roadRotation;
        bool takeoff;
        const char* overlay;  // "" none
    };
    const Case cases[] = {
        {"SIODOSE", 1, 2, "o1", 0, true, kArrowPicture},      // take-off after a pearl
        {"SIODOSE", 1, 4, "o1", 180, false, kPearlPicture},   // landing
        {"SSODOSE", 1, 2, "o1", 0, true, ""},                 // after "S": no arrow
        {"SIODODOSE", 1, 4, "o2", 180, true, kArrowPicture},  // a gap on both sides
        {"SIOSE", 1, 2, "o0", 0, false, kPearlPicture},       // no gap near
        {"SIODOSE", 2, 2, "o1", 180, true, kArrowPicture},    // descending take-off
        {"SIODOSE", 2, 4, "o1", 0, false, kPearlPicture},     // descending landing: no turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codes) + " node " + std::to_string(c.edge));
        loadMap({c.codes}, c.direction);
        // LayMap picks the climbing or descending layer from the map's Direction, so one table
        // covers both.
        const RunPath p = LayMap(theMap());
        const mapNodeData& n = p.linkedPoints[static_cast<size_t>(c.edge)];
        EXPECT_EQ(p.road.get(n.cell())->picture, c.road);
        EXPECT_EQ(p.road.get(n.cell())->rotation, c.roadRotation);
        EXPECT_EQ(n.IsEmpty, c.takeoff);
        // A take-off keeps its running direction in Direction and puts Jump in CurDirection; on
        // the other edges the two are equal.
        EXPECT_EQ(n.CurDirection, c.takeoff ? Direction::Jump : n.Direction);
        // Null when nothing was laid over the cell, which the table writes as "".
        const RunTile* o = p.overlay.get(n.cell());
        EXPECT_EQ(o ? o->picture : "", c.overlay);
    }
}

// Seven codes give seven nodes. The gap has to keep its place in the list, since a run that falls
// reports the gap's node index as lostAt.
TEST(RunPath, GapRowLaysNothingButKeepsItsNodeAndTheArrowLeftOver) {
    loadMap({"SIODOSE"}, 1);
    const RunPath p = DirectionUp(theMap());
    ASSERT_EQ(p.linkedPoints.size(), 7u);
    const mapNodeData& gap = p.linkedPoints[3];
    EXPECT_EQ(gap.cell(), (RunCell{0, 3}));
    EXPECT_FALSE(p.road.has(gap.cell()));
    EXPECT_FALSE(p.overlay.has(gap.cell()));
    // Carried over from the take-off before it, whereas IsEmpty is worked out anew: the tile after
    // this gap is "O", not "D".
    EXPECT_TRUE(gap.IsOperating);
    EXPECT_FALSE(gap.IsEmpty);
    // Only laid pearls count: the gap inherits no pearl it could never give.
    EXPECT_EQ(p.GemPoints, (std::vector<size_t>{1, 4}));
}

// The first "J" turns right at {0, 1}; the second, at {1, 1}, is followed by {3, 1}. Nodes next to
// each other in the list can therefore lie two cells apart.
TEST(RunPath, TurnTileThatKeepsTheDirectionLeavesACellEmpty) {
    loadMap({"SJJSE"}, 1);  // "J" while running right keeps running right
    const RunPath p = DirectionUp(theMap());
    EXPECT_EQ(cells(p), pts({{0, 0}, {0, 1}, {1, 1}, {3, 1}, {4, 1}}));
    EXPECT_FALSE(p.road.has({2, 1}));
}

TEST(RunPath, MissingRowsAreSkippedAndUnknownCodesArePlain) {
    loadMap({"SXIE"}, 1);
    // Terrain 7 and tile 42 have no rows.
    mapsData m = theMap();
    m.Terrain = {7, 1};
    // Terrain 1 is laid down anew as S, the missing 42, X, I, E. The missing tile takes up neither
    // a node nor a cell, so four nodes remain in four rows without a hole.
    ASSERT_TRUE(TableWrapper<terrainsData>::parse(
        R"({"JsonUtility": [{"ID": 1, "TileGroup": [1, 42, 9, 3, 8]}]})"));
    const RunPath p = DirectionUp(m);
    EXPECT_EQ(cells(p), pts({{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
    EXPECT_EQ(p.road.get({0, 1})->picture, "x0");
    // A direction that is neither 1 nor 2 lays no nodes at all, and MapRunTest expects Start to
    // refuse such a map.
    m.Direction = 0;
    EXPECT_TRUE(LayMap(m).linkedPoints.empty());
}

TEST(RunPath, NextTileLooksPastAnEmptyTerrain) {
    loadMap({"SIO", "", "DOSE"}, 1);
    const RunPath p = DirectionUp(theMap());
    ASSERT_EQ(p.linkedPoints.size(), 7u);
    EXPECT_TRUE(p.linkedPoints[2].IsEmpty);  // the take-off sees the gap two terrains on
    const terrainsData& first = *TableWrapper<terrainsData>::Instance->GetData(1);
    // The last two arguments count from 0, the terrain's place in the map and the tile's place in
    // it, while table ids count from 1. Tile 1 is followed by "O" in the same terrain; tile 2 is
    // the last, so the search passes the empty terrain and finds "D".
    EXPECT_EQ(GetNexttile(first, theMap(), 0, 1), "O");
    EXPECT_EQ(GetNexttile(first, theMap(), 0, 2), "D");
    const terrainsData& last = *TableWrapper<terrainsData>::Instance->GetData(3);
    // Past the map's last tile the answer is an empty code, not a failure.
    EXPECT_EQ(GetNexttile(last, theMap(), 2, 3), "");
}
