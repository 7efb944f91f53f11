// Tests src/board/CatMotion.h on the real board: cats at rest move and not in lockstep, a bought
// cat drops in and squashes on its feet, a merge result jumps, a picked-up cat grows, and a
// steady frame of a full living board allocates nothing. Its own program because it replaces
// the global operator new.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/board/CatMotion.h"
#include "tests/src/board/BoardFixture.h"
#include "tests/support/AllocationCounter.h"

namespace board_test {
namespace {

struct Pose {
    engine::Vec3 pos;
    engine::Vec3 scale;
    float tilt;
    bool operator==(const Pose&) const = default;
};

class CatMotionTest : public BoardTest {
protected:
    UI_CatItem* view(int32_t index) {
        const auto v = viewsIn(index);
        return v.size() == 1 ? v[0] : nullptr;
    }
    static Pose pose(UI_CatItem* v) {
        const engine::Transform& t = v->m_CatObj->transform();
        return {t.localPosition(), t.localScale(), t.localRotationZ()};
    }
    void laidOutFrame() {
        frame();
        engine::ui::UiSystem::of(*eng).layout();
    }
    // Where the cat's feet are, in the view's own space.
    static float feet(UI_CatItem* v) {
        const engine::Transform& t = v->m_CatObj->transform();
        const float h = engine::ui::RectTransform::of(*v->m_CatObj)->rect().h;
        return t.localPosition().y + 0.5f * h * t.localScale().y;
    }
};

TEST_F(CatMotionTest, CatsAtRestMoveEveryFrameAndNotInStep) {
    setBoard({{0, 1}, {1, 1}, {2, 1}, {3, 22}});
    grid->RefreshCatData();
    run(1.0f);
    std::vector<Pose> before;
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(view(i)) << i;
        before.push_back(pose(view(i)));
    }
    frame();
    for (int32_t i = 0; i < 4; ++i) EXPECT_NE(pose(view(i)), before[i]) << "cell " << i;
    // Three equal cats shown at the same moment still breathe out of step.
    EXPECT_NE(before[0].scale.y, before[1].scale.y);
    EXPECT_NE(before[1].scale.y, before[2].scale.y);

    // A breathing cat keeps its feet on the cell; a high-tier cat hovers above it.
    float lowest = 0, highest = 0;
    const float rest = feet(view(0)), floatRest = feet(view(3));
    for (int i = 0; i < 180; ++i) {
        frame();
        EXPECT_NEAR(feet(view(0)), rest, 0.01f);
        lowest = std::min(lowest, feet(view(3)) - floatRest);
        highest = std::max(highest, feet(view(3)) - floatRest);
    }
    EXPECT_GT(highest - lowest, 4.0f);
}

TEST_F(CatMotionTest, ABoughtCatDropsInThenSquashesOnItsFeetAndSettles) {
    setBoard({});
    grid->RefreshCatData();
    frame();
    ASSERT_TRUE(GameManager::CreateCatCell(&grid->gameObject(), 3));
    UI_CatItem* cat = view(0);
    ASSERT_TRUE(cat);
    ASSERT_EQ(cat->motion()->cue(), CatMotion::Cue::Arrive);
    frame();
    const float fallen = feet(cat);
    float lowestSquash = 1, highest = fallen;
    for (float t = 0; t < CatMotion::kArriveSeconds; t += 1.0f / 60.0f) {
        frame();
        lowestSquash = std::min(lowestSquash, pose(cat).scale.y);
        highest = std::max(highest, feet(cat));
    }
    // It started well above its cell and came down onto it, squashed flat for a moment.
    EXPECT_GT(highest - fallen, 60.0f);
    EXPECT_LT(lowestSquash, 0.85f);
    run(0.1f);
    EXPECT_EQ(cat->motion()->cue(), CatMotion::Cue::Rest);
    const float rest = feet(cat);
    frame();
    EXPECT_NEAR(feet(cat), rest, 0.01f);
    EXPECT_NEAR(pose(cat).scale.y, 1.0f, 0.05f);
}

TEST_F(CatMotionTest, AMergeResultJumpsAndAPickedUpCatGrowsUntilItIsSetDown) {
    setBoard({{0, 2}, {1, 2}, {2, 5}});
    grid->RefreshCatData();
    frame();
    dragCell(0, 1);
    run(0.45f);  // the merge presentation
    UI_CatItem* result = view(1);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->m_CatData->ID, 3);
    EXPECT_EQ(result->motion()->cue(), CatMotion::Cue::Celebrate);
    float rise = 0;
    const float start = feet(result);
    for (float t = 0; t < CatMotion::kCelebrateSeconds; t += 1.0f / 60.0f) {
        frame();
        rise = std::max(rise, start - feet(result));
    }
    EXPECT_GT(rise, 40.0f);

    UI_CatItem* held = view(2);
    ASSERT_TRUE(held);
    const engine::ui::Point from = cellCentre(2);
    press(from);
    moveTo(from, {from.x + 40, from.y + 120});
    run(0.3f);
    EXPECT_TRUE(held->motion()->held());
    EXPECT_GT(pose(held).scale.x, 1.1f);
    release(cellCentre(2));
    run(0.5f);
    UI_CatItem* back = view(2);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->motion()->held());
    EXPECT_LT(pose(back).scale.x, 1.05f);
    EXPECT_TRUE(agree());
}

TEST_F(CatMotionTest, ASteadyFrameOfAFullLivingBoardAllocatesNothing) {
    pd().setLevel(50);
    Global::SetconfigData();
    std::vector<Cat> board;
    const int32_t cells = level(50).SpaceNum;
    for (int32_t i = 0; i < cells; ++i) board.push_back({i, 1 + i * 3});
    setBoard(board);
    grid->RefreshCatData();
    ASSERT_EQ(grid->SpaceNum(), cells);
    // First-time growth: pictures, pools, layout caches, every gold pop once.
    for (int i = 0; i < 8 * 60; ++i) laidOutFrame();
    const size_t before = cats::testing::allocationCount();
    for (int i = 0; i < 240; ++i) laidOutFrame();
    EXPECT_EQ(cats::testing::allocationCount() - before, 0u);
    for (int32_t i = 0; i < cells; ++i) ASSERT_TRUE(view(i)) << i;
}

}  // namespace
}  // namespace board_test
