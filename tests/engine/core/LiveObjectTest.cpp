// Tests engine/core/LiveObject.h: which object is live under first-wins and last-wins, plain
// objects from construction to destruction, behaviours from awake to onDestroy, and the engine's
// own instance().
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/core/LiveObject.h"
#include "tests/engine/core/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::LiveWins;

struct FirstThing : engine::LiveObject<FirstThing, LiveWins::First> {
    FirstThing() : LiveObject(this) {}
};
struct LastThing : engine::LiveObject<LastThing, LiveWins::Last> {
    LastThing() : LiveObject(this) {}
};

TEST(LiveObjectTest, FirstWinsKeepsTheFirstAndNeverPromotesALaterOne) {
    EXPECT_EQ(FirstThing::live(), nullptr);
    auto a = std::make_unique<FirstThing>();
    auto b = std::make_unique<FirstThing>();  // made while the first lives
    EXPECT_EQ(FirstThing::live(), a.get());
    EXPECT_TRUE(a->isLive());
    EXPECT_FALSE(b->isLive());

    a.reset();
    EXPECT_EQ(FirstThing::live(), nullptr);  // b was refused once and stays out
    b.reset();
    auto c = std::make_unique<FirstThing>();
    EXPECT_EQ(FirstThing::live(), c.get());
    c.reset();
    EXPECT_EQ(FirstThing::live(), nullptr);
}

TEST(LiveObjectTest, LastWinsHandsBackToTheNewestOneLeft) {
    std::optional<LastThing> a, b, c;
    a.emplace();
    b.emplace();
    EXPECT_EQ(LastThing::live(), &*b);
    EXPECT_EQ(b->displaced(), &*a);

    b.reset();
    EXPECT_EQ(LastThing::live(), &*a);  // back to the one it replaced
    c.emplace();
    a.reset();  // not the live one: nothing changes, and c no longer points at it
    EXPECT_EQ(LastThing::live(), &*c);
    EXPECT_EQ(c->displaced(), nullptr);
    c.reset();
    EXPECT_EQ(LastThing::live(), nullptr);
}

// Notes in its hooks whether it was live there.
class Panel : public engine::Behaviour, public engine::LiveBehaviour<Panel, LiveWins::First> {
public:
    bool liveInAwake = false;
    bool* liveInOnDestroy = nullptr;

protected:
    void awake() override { liveInAwake = isLive(); }
    void onDestroy() override {
        if (liveInOnDestroy) *liveInOnDestroy = isLive();
    }
};

class Overlay : public engine::Behaviour, public engine::LiveBehaviour<Overlay, LiveWins::Last> {};

class LiveBehaviourTest : public enginetest::EngineTest {};

TEST_F(LiveBehaviourTest, ABehaviourIsLiveFromAwakeToOnDestroy) {
    GameObject* parent = GameObject::create("parent");
    parent->setActive(false);
    auto* sleeping = GameObject::create("child", &parent->transform())->addComponent<Panel>();
    EXPECT_EQ(Panel::live(), nullptr);  // made but not awake yet

    GameObject* go = GameObject::create("panel");
    auto* first = go->addComponent<Panel>();
    EXPECT_TRUE(first->liveInAwake);
    parent->setActive(true);  // the second wakes while the first lives
    EXPECT_FALSE(sleeping->liveInAwake);
    EXPECT_EQ(Panel::live(), first);

    bool liveInOnDestroy = false;
    first->liveInOnDestroy = &liveInOnDestroy;
    engine::destroy(go);
    EXPECT_EQ(Panel::live(), first);  // until the end of the frame, like the object itself
    frame();
    EXPECT_TRUE(liveInOnDestroy);
    EXPECT_EQ(Panel::live(), nullptr);
}

TEST_F(LiveBehaviourTest, LastWinsHandsBackWhenTheNewestGoesAndAnEngineTakesItsOwnAlong) {
    GameObject* a = GameObject::create("a");
    auto* older = a->addComponent<Overlay>();
    GameObject* b = GameObject::create("b");
    auto* newer = b->addComponent<Overlay>();
    EXPECT_EQ(Overlay::live(), newer);
    EXPECT_EQ(newer->displaced(), older);

    engine::destroyImmediate(b);
    EXPECT_EQ(Overlay::live(), older);
    {
        engine::Engine inner;  // its objects go with it
        GameObject::create("c")->addComponent<Overlay>();
        EXPECT_NE(Overlay::live(), older);
    }
    EXPECT_EQ(Overlay::live(), older);
}

TEST(LiveEngineTest, TheNewestEngineLeftIsTheInstance) {
    engine::Engine* const before = engine::Engine::live();  // a stand-in from an earlier test
    auto outer = std::make_unique<engine::Engine>();
    auto inner = std::make_unique<engine::Engine>();
    EXPECT_EQ(&engine::Engine::instance(), inner.get());
    inner.reset();
    EXPECT_EQ(&engine::Engine::instance(), outer.get());

    inner = std::make_unique<engine::Engine>();
    outer.reset();  // the older one goes first: the newer one stays and nothing points at it
    EXPECT_EQ(&engine::Engine::instance(), inner.get());
    inner.reset();
    EXPECT_EQ(engine::Engine::live(), before);
}

}  // namespace
