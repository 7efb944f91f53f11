// Tests that a steady world frame (a moving box among tile cells, the contacts, the cameras'
// drawing) allocates nothing. Its own program because it replaces the global operator new.
#include <gtest/gtest.h>

#include "engine/tilemap/Collider.h"
#include "engine/tilemap/ContactSystem.h"
#include "tests/engine/tilemap/TilemapFixture.h"
#include "tests/support/AllocationCounter.h"

namespace tilemaptest {
namespace {

using engine::tilemap::Tile;

TEST_F(TilemapTest, MovingAlongAPathAndDrawingItAllocateNothing) {
    for (int y = 0; y < 2000; ++y) floor_->set({0, y}, Tile{0, 0, kGreen, y % 7 == 0 ? 1 : 0});
    floor_->gameObject().addComponent<engine::tilemap::TileCollider>()->setKind(1);
    auto* cam = makeCamera();
    auto* mover = engine::GameObject::create("Mover");
    mover->addComponent<engine::tilemap::BoxCollider>()->setSize({0.5f, 0.5f});
    const auto step = [&](int i) {
        const engine::Vec3 pos{0.5f, 0.5f + float(i) * 0.05f, 0};
        mover->transform().setPosition(pos);
        cam->transform().setPosition(pos);
        frame();
        engine::ui::UiSystem::of(engine_).buildDrawList(list_);
    };
    int i = 0;
    for (; i < 200; ++i) step(i);  // first-time growth of the buffers
    ASSERT_GT(list_.quads().size(), 5u);
    const size_t before = cats::testing::allocationCount();
    size_t contacts = 0;
    for (; i < 1200; ++i) {
        step(i);
        contacts += engine::tilemap::ContactSystem::of(engine_).contactCount();
    }
    EXPECT_EQ(cats::testing::allocationCount() - before, 0u);
    EXPECT_GT(contacts, 0u) << "the mover did cross the marked cells";
}

}  // namespace
}  // namespace tilemaptest
