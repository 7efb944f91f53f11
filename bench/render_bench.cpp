// A frame of the main screen stand-in (30 cats, a dozen texts, a dialog, a top tip, two running
// tweens). "Ui": built with the interface framework, a frame is Engine::step (tweens), layout and
// the canvases' draw list, then drawing. "List": the same picture written straight into a draw
// list, the peer that shows what the interface adds. Each on the offscreen software backend at
// the full 1080 x 1920 layout and at the 540 x 960 window size, and on the null backend (all but
// the pixels). Counters: mean and p99 frame time in ms against the 16.7 ms budget of 60 fps, and
// heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/FrameTimer.h"
#include "bench/demo/DemoFrame.h"
#include "bench/demo/UiDemo.h"
#include "engine/core/Engine.h"
#include "engine/render/Backend.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"

namespace {

using namespace engine::render;

template <class Frame>
void measure(benchmark::State& state, Backend& backend, Frame frame) {
    cats::bench::measureFrames(state, frame);
    state.counters["quads"] = backend.stats().quads;
    state.counters["glyphs"] = backend.stats().glyphs;
}

void runList(benchmark::State& state, Backend& backend) {
    cats::app::DemoFrame demo(30);
    DrawList list;
    measure(state, backend, [&] {
        demo.update(1.0f / 60.0f);
        backend.beginFrame();
        list.clear();
        demo.draw(list);
        backend.submit(list);
        backend.endFrame();
    });
}

void runUi(benchmark::State& state, Backend& backend) {
    engine::Engine engine;
    engine::ui::Screen::setResolution(backend.outputSize().w, backend.outputSize().h);
    cats::app::UiDemo demo(30);
    auto& ui = engine::ui::UiSystem::of(engine);
    DrawList list;
    measure(state, backend, [&] {
        engine.step(1.0f / 60.0f);
        backend.beginFrame();
        ui.buildDrawList(list);
        backend.submit(list);
        backend.endFrame();
    });
}

void BM_MainFrameUi_Software1080x1920(benchmark::State& state) {
    SoftwareBackend backend(Size{1080, 1920});
    runUi(state, backend);
}
BENCHMARK(BM_MainFrameUi_Software1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameUi_Software540x960(benchmark::State& state) {
    SoftwareBackend backend(Size{540, 960});
    runUi(state, backend);
}
BENCHMARK(BM_MainFrameUi_Software540x960)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameUi_Null(benchmark::State& state) {
    NullBackend backend;
    runUi(state, backend);
}
BENCHMARK(BM_MainFrameUi_Null)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MainFrameList_Software1080x1920(benchmark::State& state) {
    SoftwareBackend backend(Size{1080, 1920});
    runList(state, backend);
}
BENCHMARK(BM_MainFrameList_Software1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameList_Software540x960(benchmark::State& state) {
    SoftwareBackend backend(Size{540, 960});
    runList(state, backend);
}
BENCHMARK(BM_MainFrameList_Software540x960)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameList_Null(benchmark::State& state) {
    NullBackend backend;
    runList(state, backend);
}
BENCHMARK(BM_MainFrameList_Null)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
