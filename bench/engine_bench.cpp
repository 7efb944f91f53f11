// One frame of the engine loop with 1,000 idle behaviours, with and without 100 running
// tweens: the idle frame is the peer that shows what the tweens cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Clock.h"
#include "engine/tween/Tween.h"

namespace {

class IdleBehaviour : public engine::Behaviour {
protected:
    void update() override { benchmark::DoNotOptimize(++frames_); }

private:
    int frames_ = 0;
};

struct World {
    engine::ManualClock clock;
    std::unique_ptr<engine::Engine> engine;
    std::vector<engine::GameObject*> objects;

    World() {
        engine::setClock(&clock);
        engine = std::make_unique<engine::Engine>();
        for (int i = 0; i < 1000; ++i) {
            engine::GameObject* go = engine::GameObject::create("idle");
            go->addComponent<IdleBehaviour>();
            objects.push_back(go);
        }
        engine->step(1.0f / 60);
    }
    ~World() {
        engine.reset();
        engine::setClock(nullptr);
    }
    void addTweens(int n) {
        for (int i = 0; i < n; ++i)
            engine::tween::localMove(objects[static_cast<size_t>(i)]->transform(),
                                     {100.0f, static_cast<float>(i), 0}, 1.0f)
                .setLoops(-1, engine::LoopType::Yoyo);
    }
};

void BM_StepIdle(benchmark::State& state) {
    World w;
    for (auto _ : state) w.engine->step(1.0f / 60);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepIdle);

void BM_StepWith100Tweens(benchmark::State& state) {
    World w;
    w.addTweens(100);
    w.engine->step(1.0f / 60);
    for (auto _ : state) w.engine->step(1.0f / 60);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepWith100Tweens);

}  // namespace

BENCHMARK_MAIN();
