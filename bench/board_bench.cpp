// The cat board in a steady frame: a full board of the top player level (every cell a cat,
// two of them closed boxes counting down), every gold pop on its timer, the panel timers ticking,
// on the real templates and tables. One frame = clock + Engine::step + panel timers, then layout
// and the draw list handed to the null backend (everything but the pixels). Beside it, the same
// screen with an empty board: the peer that shows what the cats themselves cost. Counters: mean
// and p99 frame time in ms against the 16.7 ms budget, the share of the budget, and heap
// allocations per steady frame (zero is the rule), and the panel timers kept.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/FrameTimer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/time/Clock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameHooks.h"
#include "src/board/BoardComponents.h"
#include "src/board/UI_GridPanel.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableManager.h"
#include "src/ui/TimerManager.h"
#include "src/ui/UiComponents.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

constexpr const char* kScreen = R"({
  "name": "Screen", "rect": { "stretch": true },
  "components": [ { "type": "Image", "sprite": "ui/main/background.svg" } ],
  "children": [
    { "name": "Board", "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0], "size": [900, 1010],
                                 "pos": [540, 1000] },
      "components": [ { "type": "Image", "sprite": "ui/main/board_bg.svg", "imageType": "sliced",
                        "border": [56, 56, 56, 56] } ],
      "children": [
        { "name": "Grid", "rect": { "stretch": true },
          "components": [ { "type": "GridLayoutGroup", "padding": [54, 54, 42, 42], "cellSize": [250, 220],
                            "spacing": [18, 16], "constraint": "columns", "constraintCount": 3,
                            "childAlignment": "MiddleCenter" },
                          { "type": "UI_GridPanel" } ] }
      ] }
  ]
})";

struct BoardScene {
    engine::ManualClock clock;
    std::filesystem::path dir;
    Player::PlayerRecords records;
    MyTimer::TimerManager timers;
    std::unique_ptr<engine::Engine> engine;
    engine::render::DrawList list;
    UI_GridPanel* grid = nullptr;

    // kind 1: a full board; 0: an empty one; 2: a full board after an hour of merges and sales
    // (3600 rounds), whose cats' timers the panel timers keep.
    explicit BoardScene(int64_t kind) {
        const bool full = kind != 0;
        static const bool once = [] {
            engine::Log::setPrintLevel(engine::LogKind::Error);
            registerGameUiComponents();
            registerBoardComponents();
            TableManager::firstLoadTablesNow();
            TableManager::loadTablesNow();
            return true;
        }();
        (void)once;
        dir = std::filesystem::temp_directory_path() /
              ("cats-board-bench-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir);
        engine::setClock(&clock);
        engine::Prefs::open(dir / "prefs.db");
        Player::PlayerRecords::setCurrent(&records);
        GameHooks::instance() = GameHooks{};
        GameConfigData::resetRunState();
        Global::SetconfigData();
        GameConfigData::freeRoleBoxShowTime = 1e6f;  // the boxes count down the whole run
        engine::ui::Screen::setResolution(1080, 1920);
        engine = std::make_unique<engine::Engine>();
        UI_GridPanel::setTimers(&timers);

        auto* canvas = engine::GameObject::create("Canvas");
        engine::ui::ensureRect(*canvas);
        canvas->addComponent<engine::ui::Canvas>();
        canvas->addComponent<engine::ui::CanvasScaler>()->setMatchWidthOrHeight(1.0f);
        engine::ui::TemplateLibrary::instance().add("Bench/BoardScreen", kScreen);
        auto* screen = engine::ui::TemplateLibrary::instance().instantiate("Bench/BoardScreen",
                                                                           &canvas->transform());
        grid = screen->transform().find("Board/Grid")->gameObject().getComponent<UI_GridPanel>();

        auto& pd = GameManager::PlayerData();
        pd.setLevel(GameConfigData::maxPlayerLv);
        grid->RefreshCatData();
        if (kind == 2) {
            for (int round = 0; round < 3600; ++round) {
                GameManager::CreateCatCell(&grid->gameObject(), 1);
                GameManager::CreateCatCell(&grid->gameObject(), 1);
                grid->mergePair(0, 1);
                for (int i = 0; i < 30; ++i) simulate();
                if (const auto* merged = grid->recordAt(1)) grid->sellRecord(merged->Guid);
            }
        }
        if (full) {
            for (int32_t i = 0; i < grid->SpaceNum(); ++i) {
                if (i % 5 == 4)
                    GameManager::StoreItem(&grid->gameObject(), {1 + i, i % 3});
                else
                    GameManager::CreateCatCell(&grid->gameObject(), 1 + (i * 7) % 30);
            }
        }
    }
    ~BoardScene() {
        engine.reset();
        UI_GridPanel::setTimers(nullptr);
        Player::PlayerRecords::setCurrent(nullptr);
        engine::Prefs::close();
        engine::setClock(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void simulate() {
        clock.advanceSeconds(1.0 / 60.0);
        engine->step(1.0f / 60.0f);
        timers.tick(1.0f / 60.0f);
    }
    void frame(engine::render::Backend* backend) {
        simulate();
        engine::ui::UiSystem::of(*engine).buildDrawList(list);
        if (backend) {
            backend->beginFrame();
            backend->submit(list);
            backend->endFrame();
        }
    }
};

void report(benchmark::State& state, const BoardScene& scene) {
    state.counters["budget_pct"] = state.counters["mean_ms"] / (1000.0 / 60.0) * 100.0;
    state.counters["records"] =
        static_cast<double>(GameManager::PlayerData().CatAllDataList.size());
    state.counters["quads"] = static_cast<double>(scene.list.quads().size());
    state.counters["timers"] =
        static_cast<double>(scene.timers.eventTimerCount() + scene.timers.countdownCount());
}

void BM_BoardSimulation(benchmark::State& state) {
    BoardScene scene(state.range(0));
    // Past the boxes' falling models and every cat's first pop before measuring.
    for (int i = 0; i < 6 * 60; ++i) scene.simulate();
    cats::bench::measureFrames(state, [&] { scene.simulate(); });
    report(state, scene);
}

void BM_BoardFrameNullBackend(benchmark::State& state) {
    BoardScene scene(state.range(0));
    engine::render::NullBackend backend;
    for (int i = 0; i < 6 * 60; ++i) scene.frame(&backend);
    cats::bench::measureFrames(state, [&] { scene.frame(&backend); });
    report(state, scene);
}

// Argument 1: the full board; 0: the same screen with an empty board (the peer); 2: the full
// board after an hour of merges.
BENCHMARK(BM_BoardSimulation)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardFrameNullBackend)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
