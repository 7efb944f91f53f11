// Tests the board as a whole under random play: thousands of drags (some with a second finger,
// a rebuild, an auto merge or a box tap in the middle), taps, purchases, boxes, airdrops, auto
// merges with and without a slide, rebuilds and timer ticks on the manual clock. After every step
// the records and the views agree, and the cats on the board and in the queue, weighted by level
// (2^(lv-1)), change only by a purchase, a box or an airdrop (by its own weight) or a sale (by the
// sold cat's weight, for exactly its price).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "src/base/BigGold.h"
#include "tests/src/board/BoardFixture.h"

namespace {

using board_test::BoardTest;

class BoardStress : public BoardTest {
protected:
    int64_t weight(int32_t catId) { return int64_t{1} << (row(catId).Lv - 1); }
    int64_t total() {
        int64_t sum = 0;
        for (const auto& r : pd().CatAllDataList) sum += weight(r.CatId);
        for (const auto& q : pd().AirdropCatIdList) sum += weight(q.CatId);
        return sum;
    }
    int32_t pick(int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); }
    engine::ui::Point target() {
        switch (pick(8)) {
            case 0:
                return centre(deleteArea);
            case 1:
                return {5, 5};  // nothing
            default:
                return cellCentre(pick(grid->SpaceNum()));
        }
    }
    // Something that may happen while a cat is held.
    void meanwhile() {
        switch (pick(7)) {
            case 0:
                grid->mergePair(pick(grid->SpaceNum()), pick(grid->SpaceNum()));
                break;
            case 1:
                grid->RefreshCatData();
                break;
            case 2:
                run(0.1f + 0.1f * pick(6));
                break;
            case 3: {
                // A second finger (onto cells: only the held cat may be sold in this step).
                drag(cellCentre(pick(grid->SpaceNum())), cellCentre(pick(grid->SpaceNum())), 1);
                break;
            }
            case 4:
                tap(cellCentre(pick(grid->SpaceNum())));
                break;
            default:
                break;
        }
    }

    std::mt19937 rng{20261223u};
};

TEST_F(BoardStress, RandomPlayNeverDuplicatesOrLosesACat) {
    // The top player level: no level-up rewards move the gold while sales are checked.
    pd().setLevel(GameConfigData::maxPlayerLv);
    pd().CurGoldString = "0";
    pd().CurrentMaxLv = 6;
    grid->RefreshCatData();
    for (int i = 0; i < 6; ++i) GameManager::CreateCatCell(&grid->gameObject(), 1 + pick(3));
    frame();
    ASSERT_TRUE(agree());

    int64_t expected = total();
    int sales = 0, merges = 0, buys = 0, boxes = 0;
    constexpr int kSteps = 4000;
    for (int step = 0; step < kSteps; ++step) {
        const BigGold goldBefore = pd().CurGold();
        const size_t before = pd().CatAllDataList.size();
        int64_t delta = 0;
        const int op = pick(20);
        if (op < 8) {
            // A drag, sometimes with something else in the middle.
            const int32_t from = pick(grid->SpaceNum());
            const Player::CatAllData* held = at(from);
            const int32_t heldCat = held ? held->CatId : 0;
            const int64_t heldGuid = held ? held->Guid : 0;
            const auto start = cellCentre(from);
            const auto to = target();
            press(start);
            moveTo(start, {(start.x + to.x) / 2, (start.y + to.y) / 2});
            if (pick(3) == 0) meanwhile();
            moveTo({(start.x + to.x) / 2, (start.y + to.y) / 2}, to);
            release(to);
            const BigGold earned = pd().CurGold() - goldBefore;
            if (total() != expected) {
                // Only a sale of the held cat may take a cat away, and it pays its price.
                ASSERT_NE(heldGuid, 0) << "step " << step;
                ASSERT_EQ(UI_GridPanel::findRecord(heldGuid), nullptr) << "step " << step;
                delta = -weight(heldCat);
                ASSERT_EQ(earned.toString(), row(heldCat).RecoverGold) << "step " << step;
                ++sales;
            } else {
                ASSERT_EQ(earned.toString(), "0") << "step " << step;
                if (pd().CatAllDataList.size() + 1 == before) ++merges;
            }
        } else if (op < 10) {
            tap(cellCentre(pick(grid->SpaceNum())));
        } else if (op < 13) {
            run(0.05f + 0.05f * pick(30));
        } else if (op == 13) {
            const int32_t cat = 1 + pick(6);
            if (GameManager::CreateCatCell(&grid->gameObject(), cat)) {
                delta = weight(cat);
                ++buys;
            }
        } else if (op == 14) {
            const int32_t cat = 1 + pick(6);
            if (GameManager::StoreItem(&grid->gameObject(), {cat, 1})) {
                delta = weight(cat);
                ++boxes;
            }
        } else if (op == 15) {
            const int32_t cat = 1 + pick(6);
            pd().AirdropCatIdList.push_back({cat, 2});
            grid->GenerateNewCat();
            delta = weight(cat);
        } else if (op < 18) {
            // Auto merge as the main screen does it: the first cat slides out of its cell first.
            const int32_t a = pick(grid->SpaceNum()), b = pick(grid->SpaceNum());
            UI_CatItem* slid = grid->viewAt(a);
            if (slid && pick(2) == 0) slid->transform().setParent(grid->transform().parent(), true);
            if (pick(2) == 0) run(0.2f);
            if (grid->mergePair(a, b)) ++merges;
        } else if (op == 18) {
            grid->RefreshCatData();
        } else {
            // A drop onto a cell whose merge is being shown.
            for (int32_t i = 0; i < grid->SpaceNum(); ++i) {
                if (grid->presentationPending(i)) {
                    dragCell(pick(grid->SpaceNum()), i);
                    break;
                }
            }
        }
        expected += delta;
        ASSERT_EQ(total(), expected) << "step " << step << " op " << op;
        ASSERT_TRUE(agree()) << "step " << step << " op " << op;
        ASSERT_TRUE(pd().OnDragName.empty()) << "step " << step;
    }
    run(3.0f);
    EXPECT_EQ(grid->pendingPresentations(), 0u);
    EXPECT_TRUE(agree());
    EXPECT_EQ(total(), expected);
    // The run did what it was meant to.
    EXPECT_GT(sales, 50) << sales;
    EXPECT_GT(merges, 100) << merges;
    EXPECT_GT(buys + boxes, 40) << buys + boxes;
}

}  // namespace
