// Tests the frame loop's promise that an idle frame allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/engine/core/EngineFixture.h"

namespace {
std::atomic<size_t> g_allocations{0};
}

void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

class Idle : public engine::Behaviour {
protected:
    void update() override { ++frames; }

public:
    int frames = 0;
};

class IdleFrameTest : public enginetest::EngineTest {};

TEST_F(IdleFrameTest, SteadyFramesAllocateNothing) {
    std::vector<Idle*> idle;
    for (int i = 0; i < 200; ++i) {
        engine::GameObject* go = engine::GameObject::create("idle");
        idle.push_back(go->addComponent<Idle>());
        if (i % 10 == 0) idle.back()->invokeRepeating([] {}, 0.0f, 0.05f);
    }
    engine_.addFrameHook(engine::FramePhase::LateUpdate, [] {});
    engine_.step(0.1f);  // starts, first-time growth
    engine_.step(0.1f);

    const size_t before = g_allocations.load();
    for (int i = 0; i < 100; ++i) engine_.step(0.1f);
    EXPECT_EQ(g_allocations.load() - before, 0u);
    EXPECT_EQ(idle.front()->frames, 102);
}

}  // namespace
