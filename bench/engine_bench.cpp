// One frame of the engine loop with 1,000 idle behaviours, with and without 100 running
// tweens: the idle frame is the peer that shows what the tweens cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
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

// Replacing a scene of N objects (a panel each with a behaviour and a child) by a fresh one,
// at two sizes: time per object should stay flat as N grows.
void BM_SceneSwap(benchmark::State& state) {
    engine::ManualClock clock;
    engine::setClock(&clock);
    {
        engine::Engine engine;
        const int n = static_cast<int>(state.range(0));
        auto build = [n](engine::Scene&) {
            for (int i = 0; i < n; ++i) {
                engine::GameObject* go = engine::GameObject::create("panel");
                go->addComponent<IdleBehaviour>();
                engine::GameObject::create("label", &go->transform())
                    ->addComponent<IdleBehaviour>();
            }
        };
        engine.scenes().registerScene("A", build);
        engine.scenes().registerScene("B", build);
        bool a = true;
        for (auto _ : state) {
            engine.scenes().loadScene(a ? "A" : "B");
            a = !a;
            engine.step(1.0f / 60);
        }
        state.SetItemsProcessed(state.iterations() * n * 2);
    }
    engine::setClock(nullptr);
}
BENCHMARK(BM_SceneSwap)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
