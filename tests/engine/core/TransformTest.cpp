// Tests engine/core/Transform.h: hierarchy and sibling order, paths, local and world values.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/engine/core/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec3;
using enginetest::EngineTest;

// Drives Transform through real GameObjects in the scene the fixture provides and compares results
// with values worked out by hand. Objects are made with an optional parent; later steps reorder
// them, move them or hang them elsewhere, then read back paths, sibling indices and local or world
// values. State carries over within a test, so the steps there depend on their order, and scene
// root counts assume that nothing else has made a root. Log output and the journal of component
// callbacks serve as evidence where a transform value alone would not show what happened.
class TransformTest : public EngineTest {};

// Compares by component within 1e-4, since turns go through sine and cosine and a quarter turn
// does not give an exact zero in floating point.
void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

TEST_F(TransformTest, ChildrenKeepSiblingOrderAndPathsFindThem) {
    GameObject* root = GameObject::create("board");
    Transform& r = root->transform();
    for (const char* n : {"a", "b", "c"}) GameObject::create(n, &r);
    // Goes under "b", one level below the others, so names() leaves it out and the path lookups
    // have a grandchild to find.
    GameObject::create("cat", r.child(1));

    auto names = [&] {
        std::string s;
        for (Transform* t : r.children()) s += t->gameObject().name();
        return s;
    };
    EXPECT_EQ(names(), "abc");
    r.child(2)->setAsFirstSibling();
    EXPECT_EQ(names(), "cab");
    r.child(0)->setSiblingIndex(99);  // past the end means last
    EXPECT_EQ(names(), "abc");
    // Moves "a" from the front to the end: "abc" becomes "bca", which is why child(2) reports
    // index 2 afterwards.
    r.child(0)->setAsLastSibling();
    EXPECT_EQ(names(), "bca");
    EXPECT_EQ(r.child(2)->siblingIndex(), 2u);
    EXPECT_EQ(r.child(7), nullptr);

    ASSERT_NE(r.find("b/cat"), nullptr);
    EXPECT_EQ(r.find("b/cat")->gameObject().name(), "cat");
    EXPECT_EQ(r.find("b/dog"), nullptr);
    EXPECT_EQ(r.find("cat"), nullptr);  // only direct paths
    EXPECT_EQ(&r.find("b/cat")->root(), &r);

    // Roots are ordered within their scene the same way.
    GameObject* second = GameObject::create("second");
    EXPECT_EQ(second->transform().siblingIndex(), 1u);
    second->transform().setAsFirstSibling();
    EXPECT_EQ(root->transform().siblingIndex(), 1u);
}

// World position is the local one scaled, turned and then moved by the parent. In the last row
// (1,1,0) doubles to (2,2,0), turns by 180 degrees to (-2,-2,0) and moves by 5 to (3,-2,0).
TEST_F(TransformTest, WorldValuesComposeParentPositionRotationAndScale) {
    struct Case {
        Vec3 parentPos;
        float parentRot;
        Vec3 parentScale;
        Vec3 childLocal;
        Vec3 expectedWorld;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, {1, 1, 1}, {3, 4, 0}, {3, 4, 0}},
        {{10, 5, 0}, 0, {1, 1, 1}, {3, 4, 1}, {13, 9, 1}},
        {{0, 0, 0}, 90, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}},  // counter-clockwise
        {{0, 0, 0}, 0, {2, 3, 1}, {1, 1, 0}, {2, 3, 0}},
        {{5, 0, 0}, 180, {2, 2, 1}, {1, 1, 0}, {3, -2, 0}},  // scale, then turn, then move
    };
    for (const Case& c : cases) {
        GameObject* p = GameObject::create("p");
        GameObject* ch = GameObject::create("c", &p->transform());
        p->transform().setLocalPosition(c.parentPos);
        p->transform().setLocalRotationZ(c.parentRot);
        p->transform().setLocalScale(c.parentScale);
        ch->transform().setLocalPosition(c.childLocal);
        expectNear(ch->transform().position(), c.expectedWorld, "position");
        expectNear(p->transform().worldToLocal(c.expectedWorld), c.childLocal, "inverse");
        // The setter has to undo the parent's values. In the last row (7,-3,2) needs the local
        // position (-1,1.5,2).
        ch->transform().setPosition({7, -3, 2});
        expectNear(ch->transform().position(), {7, -3, 2}, "setPosition");
        engine::destroyImmediate(p);
    }

    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b", &a->transform());
    a->transform().setLocalRotationZ(30);
    a->transform().setLocalScale({2, 2, 1});
    b->transform().setLocalRotationZ(15);
    b->transform().setLocalScale({0.5f, 3, 1});
    // Angles add up, 30 + 15 = 45, and scales multiply per axis, 2 * 0.5 = 1 and 2 * 3 = 6. A
    // world angle of 0 therefore needs the local angle 0 - 30 = -30.
    EXPECT_FLOAT_EQ(b->transform().rotationZ(), 45);
    expectNear(b->transform().lossyScale(), {1, 6, 1}, "lossy");
    b->transform().setRotationZ(0);
    EXPECT_FLOAT_EQ(b->transform().localRotationZ(), -30);
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalValuesAsAsked) {
    GameObject* from = GameObject::create("from");
    GameObject* to = GameObject::create("to");
    to->transform().setLocalPosition({100, 50, 0});
    to->transform().setLocalRotationZ(90);
    to->transform().setLocalScale({2, 2, 1});
    GameObject* cat = GameObject::create("cat", &from->transform());
    cat->transform().setLocalPosition({10, 0, 0});
    cat->transform().setLocalRotationZ(10);

    // Keeping the world position means new local values: (10,0) less (100,50) is (-90,-50), turned
    // back by 90 degrees (-50,90), halved (-25,45). The next move keeps exactly these local
    // numbers.
    cat->transform().setParent(&to->transform());
    expectNear(cat->transform().position(), {10, 0, 0}, "world position stays");
    EXPECT_NEAR(cat->transform().rotationZ(), 10, 1e-4);
    expectNear(cat->transform().lossyScale(), {1, 1, 1}, "world scale stays");
    EXPECT_EQ(from->transform().childCount(), 0u);
    EXPECT_EQ(to->transform().childCount(), 1u);

    cat->transform().setParent(&from->transform(), false);
    expectNear(cat->transform().localPosition(), {-25, 45, 0}, "local kept");
    expectNear(cat->transform().position(), {-25, 45, 0}, "from sits at the origin");

    cat->transform().setParent(nullptr);
    EXPECT_EQ(cat->transform().parent(), nullptr);
    // "cat" is a root again, next to "from" and "to".
    EXPECT_EQ(cat->scene()->rootCount(), 3u);
}

TEST_F(TransformTest, ParentingUnderItsOwnDescendantIsRefused) {
    engine::LogCapture log;
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b", &a->transform());
    // Both the descendant and the object itself are refused as parent; each attempt logs one error
    // and leaves the tree as it was.
    a->transform().setParent(&b->transform());
    a->transform().setParent(&a->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
    EXPECT_EQ(log.count(engine::LogKind::Error), 2u);
}

TEST_F(TransformTest, MovingUnderAnInactiveParentDisablesAndBack) {
    std::vector<std::string>& j = journal_;
    GameObject* hidden = GameObject::create("hidden");
    hidden->setActive(false);
    GameObject* cat = GameObject::create("cat");
    cat->addComponent<enginetest::Recorder>(j, "cat");
    // Drops what adding the component recorded, so the journal holds just the effects of the two
    // moves.
    j.clear();
    cat->transform().setParent(&hidden->transform());
    EXPECT_FALSE(cat->activeInHierarchy());
    EXPECT_TRUE(cat->activeSelf());
    cat->transform().setParent(nullptr);
    EXPECT_EQ(j, (std::vector<std::string>{"cat:onDisable", "cat:onEnable"}));
}

}  // namespace
