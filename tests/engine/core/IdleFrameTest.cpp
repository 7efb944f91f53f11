// Tests the frame loop's promise that an idle frame allocates nothing.
#include <gtest/gtest.h>

#include "engine/tween/Tween.h"
#include "tests/engine/core/EngineFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

class Idle : public engine::Behaviour {
protected:
    void update() override { ++frames; }

public:
    int frames = 0;
};

class IdleFrameTest : public enginetest::EngineTest {};

engine::Routine waiting(int& wakes) {
    for (;;) {
        co_await engine::WaitForSeconds{0.25f};
        ++wakes;
    }
}

engine::Routine polling(int& polls) {
    co_await engine::WaitUntil{[&polls] { return ++polls < 0; }};
}

TEST_F(IdleFrameTest, SteadyFramesAllocateNothing) {
    std::vector<Idle*> idle;
    for (int i = 0; i < 200; ++i) {
        engine::GameObject* go = engine::GameObject::create("idle");
        idle.push_back(go->addComponent<Idle>());
        if (i % 10 == 0) idle.back()->invokeRepeating([] {}, 0.0f, 0.05f);
    }
    engine_.addFrameHook(engine::FramePhase::LateUpdate, [] {});
    int wakes = 0;
    idle.front()->startRoutine(waiting(wakes));
    engine::tween::localMoveX(idle.back()->transform(), 50, 1).setLoops(-1, engine::LoopType::Yoyo);
    // The other steady kinds of work a screen leaves running.
    int beats = 0;
    engine::tween::sequence()
        .append(engine::tween::scale(idle[1]->transform(), 2, 0.3f))
        .appendCallback([&beats] { ++beats; })
        .append(engine::tween::localMoveY(idle[1]->transform(), 9, 0.2f))
        .setLoops(-1, engine::LoopType::Restart)
        .setUnscaled();
    int polls = 0;
    idle[2]->startRoutine(polling(polls));
    engine::GameObject* hidden = engine::GameObject::create("hidden");
    hidden->setActive(false);
    hidden->addComponent<Idle>();                      // waits for its first activation every frame
    engine::destroy(&idle[3]->gameObject(), 1000.0f);  // far off: checked every frame
    engine_.step(0.1f);                                // starts, first-time growth
    engine_.step(0.1f);

    const size_t before = cats::testing::allocationCount();
    for (int i = 0; i < 100; ++i) engine_.step(0.1f);
    EXPECT_EQ(cats::testing::allocationCount() - before, 0u);
    EXPECT_EQ(idle.front()->frames, 102);
    EXPECT_EQ(wakes, 34);  // every third frame of 0.1 s: the routine and tween really ran
    EXPECT_NE(idle.back()->transform().localPosition().x, 0);
    EXPECT_EQ(beats, 20);   // one per half second
    EXPECT_EQ(polls, 103);  // asked at the start, then every frame
}

}  // namespace
