// Tests src/board/UI_CatControl.h and MoveCat.h through real pointer input on the real
// templates: every row of the drop table, what a drag shows, and one drag at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "src/base/BigGold.h"
#include "src/board/UI_CatControl.h"
#include "tests/src/board/BoardFixture.h"

namespace {

using board_test::BoardTest;
using board_test::Cat;

// Where a case lets go of the cat. OwnCell still moves the pointer 30 up, further than the 20 that
// passes the drag threshold in a later test, so it is a real drag that ends where it began.
enum class Onto { Cell, Delete, Nothing, OwnCell };

struct DropCase {
    const char* name;
    std::vector<Cat> board;
    int32_t from;
    Onto onto;
    int32_t target;             // cell for Onto::Cell
    // Looked up by cell, so the order does not matter. The box flag is not compared, which is why
    // OntoABox can list cell 5 without it.
    std::vector<Cat> expected;  // index and cat id afterwards
    bool rebuilt = false;       // the whole board was made again
};

class DropTest : public BoardTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, ResolvesTheDropOnTheRecords) {
    const DropCase& c = GetParam();
    const int32_t top = GameConfigData::maxCatLv;
    // Turns negative ids into levels counted down from the top: with a top of 40, -1 becomes 40 +
    // 1 - 1 = 40. The top is read while the test runs, so the table needs no value from the
    // configuration. The vector is taken by value because the parameter is const and is resolved
    // twice, for the start and for the result.
    auto resolve = [top](std::vector<Cat> cats) {
        for (Cat& k : cats)
            if (k.catId < 0) k.catId = top + 1 + k.catId;  // -1 is the top level
        return cats;
    };
    setBoard(resolve(c.board));
    grid->RefreshCatData();
    frame();
    ASSERT_TRUE(agree());
    // Taken after the refresh of the setup, so that a different address at the end can only come
    // from the drop itself.
    engine::GameObject* cellBefore = grid->Cell(0);

    const auto from = cellCentre(c.from);
    switch (c.onto) {
        case Onto::Cell:
            drag(from, cellCentre(c.target));
            break;
        case Onto::OwnCell:
            drag(from, {from.x + 3, from.y + 30});
            break;
        case Onto::Delete:
            drag(from, centre(deleteArea));
            break;
        case Onto::Nothing:
            drag(from, {5, 5});
            break;
    }
    // Checked before any time is run: the release alone must end the drag and settle the records.
    EXPECT_TRUE(pd().OnDragName.empty());
    for (const Cat& e : resolve(c.expected))
        EXPECT_EQ(catAt(e.index), e.catId) << "cell " << e.index;
    // The loop above looks at the listed cells only. The count catches a record left behind
    // elsewhere, such as the dragged cat surviving its own merge.
    EXPECT_EQ(pd().CatAllDataList.size(), c.expected.size());
    EXPECT_EQ(grid->Cell(0) != cellBefore, c.rebuilt);
    // A merge holds its view back for 0.4 s, so the views get a full second before they are
    // compared with the records again.
    run(1.0f);
    EXPECT_TRUE(agree());
}

// Two equal cats become the next id on the target cell (3 and 3 give 4 in cell 5), except at the
// top level, where there is nothing to merge into and the pair swaps. Since both cats are then
// alike, the records look the same as before, and the rebuilt flag is what tells that swap from a
// drop that did nothing. The third cat in that case must stay where it is.
INSTANTIATE_TEST_SUITE_P(
    Table, DropTest,
    ::testing::Values(
        DropCase{"Nothing", {{0, 3}}, 0, Onto::Nothing, 0, {{0, 3}}},
        DropCase{"OwnCell", {{0, 3}}, 0, Onto::OwnCell, 0, {{0, 3}}},
        DropCase{"FreeCell", {{0, 3}}, 0, Onto::Cell, 4, {{4, 3}}},
        DropCase{"TopLevelToFreeCell", {{0, -1}}, 0, Onto::Cell, 4, {{4, -1}}, true},
        DropCase{"SameCatMerges", {{0, 3}, {5, 3}}, 0, Onto::Cell, 5, {{5, 4}}},
        DropCase{"DifferentCatsSwap", {{0, 3}, {5, 7}}, 0, Onto::Cell, 5, {{5, 3}, {0, 7}}},
        DropCase{"TopLevelPairSwaps",
                 {{0, -1}, {5, -1}, {2, 1}},
                 0,
                 Onto::Cell,
                 5,
                 {{5, -1}, {0, -1}, {2, 1}},
                 true},
        DropCase{"OntoABox", {{0, 3}, {5, 3, true}}, 0, Onto::Cell, 5, {{0, 3}, {5, 3}}},
        DropCase{"SellsOnDelete", {{0, 3}, {1, 2}}, 0, Onto::Delete, 0, {{1, 2}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Follows one merge through its stages: records at once, the animation up to 0.4 s, then the new
// cat with an effect that goes later. Code that reads a cell in between must expect a record
// without a view.
TEST_F(BoardTest, MergeResultStandsWhereDroppedAfterThePresentation) {
    setBoard({{1, 4}, {6, 4}});
    grid->RefreshCatData();
    frame();
    const int64_t expBefore = pd().Exp;
    dragCell(1, 6);
    // The records change at once; the cell shows the merge animation for 0.4 s.
    ASSERT_EQ(catAt(6), 5);
    EXPECT_EQ(at(1), nullptr);
    // The experience comes from the row of the cats that were merged (4), not from the row of the
    // result (5).
    EXPECT_EQ(pd().Exp, expBefore + row(4).Exp);
    EXPECT_EQ(pd().guide, 1);
    EXPECT_TRUE(grid->presentationPending(6));
    // The record already says 5 but no view stands in the cell, and agree() must still hold below:
    // a pending presentation accounts for the gap.
    EXPECT_TRUE(viewsIn(6).empty());
    EXPECT_NE(grid->Cell(6)->transform().find("CompoundAnimator"), nullptr);
    EXPECT_TRUE(agree());
    run(0.45f);
    ASSERT_EQ(viewsIn(6).size(), 1u);
    EXPECT_EQ(viewsIn(6)[0]->m_Lvl->text(), std::to_string(row(5).Lv));
    EXPECT_EQ(grid->Cell(6)->transform().find("CompoundAnimator"), nullptr);
    EXPECT_NE(grid->Cell(6)->transform().find("Pos/HeCheng"), nullptr);
    // The effect outlasts the animation, so it is looked for once right after the merge is shown
    // and again 2.55 s after the drop.
    run(2.1f);
    EXPECT_EQ(grid->Cell(6)->transform().find("Pos/HeCheng"), nullptr);
    EXPECT_TRUE(agree());
    // The dragged cat's cell is free for the next cat.
    EXPECT_EQ(grid->GetEmptyGrid(), grid->Cell(0));
}

TEST_F(BoardTest, SellingCreditsTheCatAndLetsTheOldestWaitingBoxIn) {
    const int32_t cells = level(pd().Level()).SpaceNum;
    std::vector<Cat> full;
    // Fills the whole board, since a waiting box may enter only when a cell is free.
    for (int32_t i = 0; i < cells; ++i) full.push_back({i, 2});
    setBoard(full);
    pd().AirdropCatIdList = {{6, 2}, {7, 0}};
    pd().CurGoldString = "1000";
    grid->RefreshCatData();
    frame();
    // Guards the setup: had the refresh already let a box in, the checks after the sale would
    // prove nothing.
    ASSERT_EQ(pd().AirdropCatIdList.size(), 2u);
    drag(cellCentre(3), centre(deleteArea));
    EXPECT_EQ(pd().CurGold(), BigGold::parse("1000") + BigGold::parse(row(2).RecoverGold));
    // The freed cell takes the oldest waiting box.
    ASSERT_NE(at(3), nullptr);
    EXPECT_EQ(at(3)->CatId, 6);
    EXPECT_TRUE(at(3)->IsBox);
    EXPECT_EQ(at(3)->BoxType, 2);
    // One sale frees one cell, so just one box enters and the other keeps waiting.
    ASSERT_EQ(pd().AirdropCatIdList.size(), 1u);
    EXPECT_EQ(pd().AirdropCatIdList[0].CatId, 7);
    EXPECT_TRUE(agree());
}

TEST_F(BoardTest, ADragLiftsTheCatAboveTheCellsAndLightsItsPartners) {
    setBoard({{0, 3}, {4, 3}, {5, 3, true}, {7, 2}});
    grid->RefreshCatData();
    frame();
    UI_CatItem* cat = viewsIn(0)[0];
    const auto from = cellCentre(0);
    press(from);
    // Past the threshold first: the cat keeps the offset it had from the pointer then.
    moveTo(from, {from.x, from.y + 20}, 0, 1);
    moveTo({from.x, from.y + 20}, {from.x + 120, from.y + 220});
    EXPECT_EQ(pd().OnDragName, "0");
    EXPECT_EQ(cat->transform().parent(), grid->transform().parent());
    EXPECT_EQ(cat->ownCanvas()->sortingOrder(), MoveCat::kDragOrder);
    EXPECT_TRUE(cat->ownCanvas()->overrideSorting());
    // With its ray catcher off, the held cat does not block the pointer from what lies beneath it,
    // so the drop target can be hit. It has to come back on after the release, or the cat could
    // not be picked up again.
    EXPECT_FALSE(cat->rayCatcher()->raycastTarget());
    EXPECT_EQ(deleteArea->transform().localScale().x, 1.2f);
    auto lit = [&](int32_t i) {
        return grid->Cell(i)
            ->transform()
            .find(UI_GridPanel::kStrokePath)
            ->gameObject()
            .activeSelf();
    };
    EXPECT_TRUE(lit(4));   // same cat
    EXPECT_FALSE(lit(5));  // same cat, still boxed
    EXPECT_FALSE(lit(7));  // another cat
    EXPECT_FALSE(lit(0));  // its own cell
    // The cat follows the pointer.
    const auto held = centre(&cat->gameObject());
    EXPECT_NEAR(held.x, from.x + 120, 1.0f);
    // The pointer ends 220 up, but the first 20 went into passing the threshold and stay as the
    // offset, so the cat is 200 up. Nothing moved sideways before that, hence the full 120 in x.
    EXPECT_NEAR(held.y, from.y + 200, 1.0f);
    EXPECT_TRUE(agree());

    // Letting go over nothing must undo the whole lift: parent, sorting order, ray catcher, delete
    // area size and the lit partners.
    release({5, 5});
    EXPECT_EQ(cat->transform().parent(), &grid->Cell(0)->transform());
    EXPECT_EQ(cat->ownCanvas()->sortingOrder(), MoveCat::kRestOrder);
    EXPECT_TRUE(cat->rayCatcher()->raycastTarget());
    EXPECT_EQ(deleteArea->transform().localScale().x, 1.0f);
    EXPECT_FALSE(lit(4));
    EXPECT_TRUE(pd().OnDragName.empty());
}

TEST_F(BoardTest, OneCatIsDraggedAtATimeAndBoxesNever) {
    setBoard({{0, 3}, {1, 3}, {2, 5}, {3, 5, true}});
    grid->RefreshCatData();
    frame();
    const auto a = cellCentre(0), b = cellCentre(2);
    press(a, 0);
    // Finger 0 now holds the cat of cell 0 and keeps holding it while finger 1 acts.
    moveTo(a, {a.x, a.y + 150}, 0);
    // A second finger on another cat drags nothing, and its release merges nothing.
    drag(b, cellCentre(1), 1);
    EXPECT_EQ(catAt(2), 5);
    EXPECT_EQ(catAt(1), 3);
    EXPECT_EQ(pd().OnDragName, "0");
    // The first drag must have survived the second finger: its cat 3 merges with the 3 in cell 1
    // into 4.
    release(cellCentre(1), 0);
    EXPECT_EQ(catAt(1), 4);
    EXPECT_EQ(at(0), nullptr);
    // A box stays put.
    drag(cellCentre(3), cellCentre(6));
    EXPECT_EQ(catAt(3), 5);
    EXPECT_EQ(at(6), nullptr);
    run(1.0f);
    EXPECT_TRUE(agree());
}

}  // namespace
