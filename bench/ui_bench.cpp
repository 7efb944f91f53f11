// A main-screen-shaped interface built from a template through engine/ui (top bar with
// counters, a 30-cell board with a cat and a level text in each, bottom buttons, a dialog and a
// top tip, two endless tweens): one frame = Engine::step + layout + draw list, then drawn by the
// offscreen software backend, beside the same frame on the null backend (everything but the
// pixels) and the interface work alone. Counters: mean and p99 frame time in ms against the
// 16.7 ms budget of 60 fps, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/FrameTimer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Backend.h"
#include "engine/time/Clock.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Builds the template as JSON text in two stages: the thirty board cells are joined into one
// string, which is then spliced into the children of "Board". Scene later looks up "Top/Gold" and
// "Tip" by name and uses the results without a null check, so those two names and their nesting
// have to stay as they are.
std::string mainScreen() {
    std::string cells;
    for (int i = 0; i < 30; ++i) {
        // The comma goes in front of every cell but the first, because JSON allows none after the
        // last element.
        if (i) cells += ",";
        const std::string n = std::to_string(i);
        // The raw strings break off wherever a number goes in. For i = 9 the cell is named "9",
        // its picture is cats/cat_02.svg and its level text is "2", since 9 % 8 + 1 = 2. The
        // remainder keeps the picture number between 1 and 8, a single digit, which the fixed "0"
        // in front of it relies on.
        cells += R"({"name": ")" + n +
                 R"(", "components": [{"type": "Image", "sprite": "ui/main/board_cell.svg"}],
          "children": [{"name": "Cat", "rect": {"size": [150, 150]}, "components": [{"type": "Canvas", "sortingOrder": 1},
             {"type": "Image", "sprite": "cats/cat_0)" +
                 std::to_string(i % 8 + 1) + R"(.svg"}],
             "children": [{"name": "Lv", "rect": {"size": [60, 36], "pos": [-50, -55]},
                           "components": [{"type": "Text", "text": ")" +
                 std::to_string(i % 8 + 1) + R"(", "fontSize": 28, "outline": "#5a3a1a"}]}]}]})";
    }
    // The grid puts the thirty cells in six rows of five; a row is 5 * 176 + 4 * 14 = 936 wide
    // inside the board's 1000. Sorting orders rise from 1 on the cats to 10 on the dialog and 20
    // on the tip, so each overlay has a higher order than what it covers. The texts mix Latin
    // digits with Chinese characters, so both kinds of glyph take part in a frame.
    return R"({"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}],
      "children": [
        {"name": "Bg", "rect": {"stretch": true}, "components": [{"type": "Image", "sprite": "ui/main/background.svg"}]},
        {"name": "Top", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 220]},
         "components": [{"type": "Image", "sprite": "ui/main/topbar.svg"},
                        {"type": "HorizontalLayoutGroup", "spacing": 24, "childAlignment": "MiddleCenter"}],
         "children": [
           {"name": "Level", "rect": {"size": [140, 140]}, "components": [{"type": "Image", "sprite": "ui/main/level_badge.svg"}],
            "children": [{"name": "Num", "rect": {"stretch": true}, "components": [{"type": "Text", "text": "12", "fontSize": 48}]}]},
           {"name": "Gold", "rect": {"size": [320, 88]}, "components": [{"type": "Image", "sprite": "ui/main/counter_bg.svg", "imageType": "sliced", "border": [32, 32, 32, 32]}],
            "children": [{"name": "Num", "rect": {"stretch": true}, "components": [{"type": "Text", "text": "12.5K", "fontSize": 40}]}]},
           {"name": "Diamond", "rect": {"size": [260, 88]}, "components": [{"type": "Image", "sprite": "ui/main/counter_bg.svg", "imageType": "sliced", "border": [32, 32, 32, 32]}],
            "children": [{"name": "Num", "rect": {"stretch": true}, "components": [{"type": "Text", "text": "360", "fontSize": 40}]}]}]},
        {"name": "Exp", "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "size": [700, 36], "pos": [0, 240]},
         "components": [{"type": "Image", "sprite": "ui/common/progress_fill.svg", "imageType": "filled", "fillAmount": 0.6}]},
        {"name": "Board", "rect": {"size": [1000, 1100], "pos": [0, 40]},
         "components": [{"type": "Image", "sprite": "ui/main/board_bg.svg", "imageType": "sliced", "border": [56, 56, 56, 56]},
                        {"type": "GridLayoutGroup", "cellSize": [176, 176], "spacing": [14, 14], "constraint": "columns",
                         "constraintCount": 5, "childAlignment": "MiddleCenter"}],
         "children": [)" +
           cells + R"(]},
        {"name": "Bottom", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 220]},
         "components": [{"type": "Image", "sprite": "ui/main/bottom_bar.svg"},
                        {"type": "HorizontalLayoutGroup", "spacing": 40, "childAlignment": "MiddleCenter"}],
         "children": [
           {"name": "Shop", "rect": {"size": [150, 150]}, "components": [{"type": "Image", "sprite": "ui/icons/shop.svg"}, {"type": "Button"}]},
           {"name": "Task", "rect": {"size": [150, 150]}, "components": [{"type": "Image", "sprite": "ui/icons/task.svg"}, {"type": "Button"}]},
           {"name": "Sign", "rect": {"size": [150, 150]}, "components": [{"type": "Image", "sprite": "ui/icons/signin.svg"}, {"type": "Button"}]},
           {"name": "Set", "rect": {"size": [150, 150]}, "components": [{"type": "Image", "sprite": "ui/icons/settings.svg"}, {"type": "Button"}]}]},
        {"name": "Dialog", "rect": {"size": [800, 520]}, "components": [{"type": "Canvas", "sortingOrder": 10}, {"type": "CanvasGroup"},
            {"type": "Image", "sprite": "ui/common/panel_frame.svg", "imageType": "sliced", "border": [56, 56, 56, 56]}],
         "children": [
           {"name": "Des", "rect": {"size": [680, 240], "pos": [0, -60]}, "components": [{"type": "Text", "text": "离线期间猫咪为你赚了 1.2M 金币", "fontSize": 44, "color": "#5a3a1a"}]},
           {"name": "Ok", "rect": {"size": [260, 110], "pos": [0, 170]}, "components": [{"type": "Image", "sprite": "ui/common/button_green.svg", "imageType": "sliced", "border": [40, 36, 40, 36]}, {"type": "Button"}],
            "children": [{"name": "T", "rect": {"stretch": true}, "components": [{"type": "Text", "text": "确定", "fontSize": 44}]}]}]},
        {"name": "Tip", "rect": {"size": [700, 90], "pos": [0, -700]}, "components": [{"type": "Canvas", "sortingOrder": 20}, {"type": "CanvasGroup"},
            {"type": "Image", "sprite": "ui/common/toptip_bg.svg", "imageType": "sliced", "border": [40, 40, 40, 40]}],
         "children": [{"name": "T", "rect": {"stretch": true}, "components": [{"type": "Text", "text": "金币不足", "fontSize": 40}]}]}
      ]})";
}

// Owns everything one run needs, so each benchmark run starts from a newly built interface. The
// clock is declared before the engine and is therefore destroyed after it.
struct Scene {
    engine::ManualClock clock;
    engine::Engine engine;
    engine::ui::TemplateLibrary templates;
    engine::render::DrawList list;

    Scene() {
        // The global clock now points at a member of this object, so the Scene must stay at one
        // address for as long as the clock is installed.
        engine::setClock(&clock);
        engine::ui::Screen::setResolution(1080, 1920);
        auto tpl = templates.add("Bench/Main", mainScreen());
        engine::GameObject* root = tpl->instantiate(nullptr);
        engine::Transform* gold = root->transform().find("Top/Gold");
        // Half a second is 30 frames at the fixed step, so the counter grows to 1.1 and returns
        // once every 60 frames. With endless loops, later frames still have a change to process.
        engine::tween::scale(*gold, 1.1f, 0.5f).setLoops(-1, engine::LoopType::Yoyo);
        engine::Transform* tip = root->transform().find("Tip");
        // The target is taken from the tip's own starting position, 200 units less in y, so moving
        // the tip in the template moves the whole path. One direction takes 60 frames.
        engine::tween::localMoveY(*tip, tip->localPosition().y - 200, 1.0f)
            .setLoops(-1, engine::LoopType::Yoyo);
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the clock
    // still exists.
    ~Scene() { engine::setClock(nullptr); }

    // Runs one frame in the order clock, engine step, draw list, backend. The clock and the step
    // both advance by 1/60 s however long the frame really took, so a slow machine goes through
    // the same animation states as a fast one.
    void frame(engine::render::Backend* backend) {
        clock.advanceSeconds(1.0 / 60.0);
        engine.step(1.0f / 60.0f);
        // Built even without a backend, so the interface-only figure includes this work. The list
        // is a member because runFrames reads its quad count after the last frame.
        engine::ui::UiSystem::of(engine).buildDrawList(list);
        if (backend) {
            backend->beginFrame();
            backend->submit(list);
            backend->endFrame();
        }
    }
};

// The scene is built before measuring starts, which keeps parsing and instantiating the template
// out of the measured frames. The quad count describes the last frame's list.
void runFrames(benchmark::State& state, engine::render::Backend* backend) {
    Scene scene;
    cats::bench::measureFrames(state, [&] { scene.frame(backend); });
    state.counters["quads"] = static_cast<double>(scene.list.quads().size());
}

void BM_UiFrameSoftware(benchmark::State& state) {
    engine::render::SoftwareBackend backend({1080, 1920});
    runFrames(state, &backend);
}
// Makes the same begin, submit and end calls as the software run, so the gap between the two is
// the cost of producing pixels.
void BM_UiFrameNullBackend(benchmark::State& state) {
    engine::render::NullBackend backend;
    runFrames(state, &backend);
}
// A null backend makes frame() stop after the draw list, leaving out submission as well.
void BM_UiFrameInterfaceOnly(benchmark::State& state) {
    runFrames(state, nullptr);
}

BENCHMARK(BM_UiFrameSoftware)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiFrameNullBackend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameInterfaceOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
