// Tests engine/tilemap/Collider.h and ContactSystem.h: contact begin and end between boxes and
// tile cells on Engine::step, their points and normals, and the cells looked at.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/tilemap/Collider.h"
#include "engine/tilemap/ContactSystem.h"
#include "tests/engine/tilemap/TilemapFixture.h"

namespace tilemaptest {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::tilemap::BoxCollider;
using engine::tilemap::Cell;
using engine::tilemap::Contact;
using engine::tilemap::ContactHandler;
using engine::tilemap::ContactSystem;
using engine::tilemap::Tile;
using engine::tilemap::TileCollider;
using engine::tilemap::TileLayer;

// Moves its object by `velocity` world units a second and writes down what it touches.
struct Walker : engine::Behaviour, ContactHandler {
    Vec2 velocity;
    std::vector<Contact> begun, ended;
    std::function<void(const Contact&)> onBegin;
    void update() override {
        const float dt = gameObject().engine().time().deltaTime();
        transform().setPosition(transform().position() + Vec3(velocity * dt));
    }
    void onContactBegin(const Contact& c) override {
        begun.push_back(c);
        if (onBegin) onBegin(c);
    }
    void onContactEnd(const Contact& c) override { ended.push_back(c); }
};

class ContactTest : public TilemapTest {
protected:
    ContactTest() {
        auto* itemObj = GameObject::create("Items", &map_->transform());
        items_ = itemObj->addComponent<TileLayer>();
        itemCollider_ = itemObj->addComponent<TileCollider>();
        mover_ = GameObject::create("Mover");
        box_ = mover_->addComponent<BoxCollider>();
        walker_ = mover_->addComponent<Walker>();
    }
    // Where a game finds the touched cell from a contact: a little behind the point.
    Cell cellBehind(const Contact& c, int i) const {
        const Vec2 p = c.points[i] - c.normal * 0.01f;
        return grid_->worldToCell({p.x, p.y, 0});
    }
    TileLayer* items_;
    TileCollider* itemCollider_;
    GameObject* mover_;
    BoxCollider* box_;
    Walker* walker_;
};

TEST_F(ContactTest, AMoverPicksUpEachCellOfTheChosenKindOnceAlongItsWay) {
    // A scaled map: cells of 0.3 world units, so the nudge of 0.01 is a real fraction of one.
    map_->transform().setLocalScale({0.3f, 0.3f, 1});
    for (int y = 0; y < 40; ++y) floor_->set({0, y}, Tile{0, 0, kGreen, 0});
    const Cell itemCells[] = {{0, 5}, {0, 6}, {0, 12}, {1, 20}};
    for (Cell c : itemCells) items_->set(c, Tile{0, 0, kBlue, 1});
    items_->set({0, 30}, Tile{0, 0, kRed, 2});  // another kind: not collected
    itemCollider_->setKind(1);
    box_->setSize({0.2f, 0.2f});  // in the mover's own units; the mover is not scaled
    mover_->transform().setPosition(grid_->cellCenterToWorld({0, 0}));
    walker_->velocity = {0, 1.5f};
    std::vector<Cell> taken;
    walker_->onBegin = [&](const Contact& c) {
        ASSERT_TRUE(c.hasCell);
        EXPECT_EQ(c.other, itemCollider_);
        for (int i = 0; i < c.pointCount; ++i) EXPECT_EQ(cellBehind(c, i), c.cell);
        items_->clear(c.cell);
        taken.push_back(c.cell);
    };
    for (int i = 0; i < 600; ++i) frame();
    // The cell beside the path is never touched; the other kind is left alone.
    EXPECT_EQ(taken, (std::vector<Cell>{{0, 5}, {0, 6}, {0, 12}}));
    EXPECT_TRUE(items_->has({1, 20}));
    EXPECT_TRUE(items_->has({0, 30}));
    // Each cleared cell's contact ended once the tile was gone.
    EXPECT_EQ(walker_->ended.size(), 3u);
}

TEST_F(ContactTest, AMoverThatLeavesTheFloorTouchesNoneOfItsCells) {
    for (int y = 0; y < 5; ++y) floor_->set({0, y}, Tile{0, 0, kGreen});
    auto* floorCollider = floor_->gameObject().addComponent<TileCollider>();
    box_->setSize({0.5f, 0.5f});
    mover_->transform().setPosition({0.5f, 0.5f, 0});
    walker_->velocity = {0, 3};
    const ContactSystem& contacts = ContactSystem::of(engine_);
    int framesOnFloor = 0;
    frame();
    while (framesOnFloor < 200 && contacts.touching(*box_, *floorCollider) > 0) {
        frame();
        ++framesOnFloor;
    }
    // From y 0.5 the box's lower edge passes the floor's end (y 5) after 4.75 units: 95 frames.
    EXPECT_NEAR(framesOnFloor, 95, 1);
    EXPECT_EQ(contacts.touching(*floorCollider, *box_), 0u);
    EXPECT_EQ(walker_->begun.size(), walker_->ended.size());
}

TEST_F(ContactTest, NormalsPointFromTheCellTowardTheMoverOnEverySide) {
    items_->set({0, 0}, Tile{0, 0, kBlue});
    box_->setSize({1, 1});
    struct Case {
        Vec3 at;  // mover centre, overlapping cell (0, 0) by 0.1 on one side
        Vec2 normal;
    };
    const Case cases[] = {
        {{-0.4f, 0.5f, 0}, {-1, 0}},
        {{1.4f, 0.5f, 0}, {1, 0}},
        {{0.5f, -0.4f, 0}, {0, -1}},
        {{0.5f, 1.4f, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        walker_->begun.clear();
        mover_->transform().setPosition({50, 50, 0});  // away, so the next touch begins anew
        frame();
        mover_->transform().setPosition(c.at);
        frame();
        ASSERT_EQ(walker_->begun.size(), 1u) << c.at.x << "," << c.at.y;
        const Contact& k = walker_->begun[0];
        EXPECT_EQ(k.normal, c.normal);
        ASSERT_EQ(k.pointCount, 2);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(cellBehind(k, i), (Cell{0, 0}));
    }
}

TEST_F(ContactTest, TwoBoxesBothHearBeginAndEndWithOppositeNormals) {
    auto* other = GameObject::create("Other");
    other->addComponent<BoxCollider>();
    auto* otherWalker = other->addComponent<Walker>();
    auto* deaf = other->addComponent<Walker>();
    deaf->setEnabled(false);
    other->transform().setPosition({3, 0, 0});
    mover_->transform().setPosition({0, 0, 0});
    walker_->velocity = {6, 0};  // 0.1 a frame
    for (int i = 0; i < 30 && walker_->begun.empty(); ++i) frame();
    ASSERT_EQ(walker_->begun.size(), 1u);
    ASSERT_EQ(otherWalker->begun.size(), 1u);
    EXPECT_FALSE(walker_->begun[0].hasCell);
    EXPECT_EQ(walker_->begun[0].normal, (Vec2{-1, 0}));
    EXPECT_EQ(otherWalker->begun[0].normal, (Vec2{1, 0}));
    EXPECT_EQ(otherWalker->begun[0].other, box_);
    EXPECT_TRUE(deaf->begun.empty());
    for (int i = 0; i < 60; ++i) frame();  // through and out the far side
    EXPECT_EQ(walker_->ended.size(), 1u);
    EXPECT_EQ(otherWalker->ended.size(), 1u);
    EXPECT_EQ(walker_->begun.size(), 1u) << "staying in touch begins nothing new";
}

TEST_F(ContactTest, AHandlerThatSwitchesCollidersOffEndsTheirContactsQuietly) {
    for (int x = 0; x < 3; ++x) items_->set({x, 0}, Tile{0, 0, kBlue});
    box_->setSize({3, 0.5f});
    mover_->transform().setPosition({1.5f, 0.5f, 0});  // on all three cells at once
    walker_->onBegin = [&](const Contact&) { itemCollider_->setEnabled(false); };
    frame();
    EXPECT_EQ(walker_->begun.size(), 1u) << "the rest went with the collider";
    frame();
    EXPECT_TRUE(walker_->ended.empty());
    EXPECT_EQ(ContactSystem::of(engine_).contactCount(), 0u);
    itemCollider_->setEnabled(true);
    walker_->onBegin = nullptr;
    frame();
    EXPECT_EQ(walker_->begun.size(), 4u);
}

TEST_F(ContactTest, OnlyTheCellsAroundTheMoverAreLookedAtOnALongPath) {
    for (int y = 0; y < 20000; ++y) items_->set({0, y}, Tile{0, 0, kBlue});
    box_->setSize({0.5f, 0.5f});
    mover_->transform().setPosition({0.5f, 15000.5f, 0});
    frame();
    EXPECT_EQ(walker_->begun.size(), 1u);
    EXPECT_LE(ContactSystem::of(engine_).cellsVisited(), 4u);

    // A box blown up past any sense, or lost far away, is skipped, not walked cell by cell.
    box_->setSize({1e6f, 1e6f});
    frame();
    EXPECT_EQ(ContactSystem::of(engine_).cellsVisited(), 0u);
    box_->setSize({0.5f, 0.5f});
    mover_->transform().setPosition({0.5f, 1e30f, 0});
    frame();
    EXPECT_EQ(ContactSystem::of(engine_).cellsVisited(), 0u);
    EXPECT_EQ(walker_->ended.size(), 1u);
}

}  // namespace
}  // namespace tilemaptest
