// A frame of the game's own main screen (the MainPanel template through the panel manager) with
// 30 cats (12 on the board, 18 more walking along the floor), its texts, and two running tweens
// (the UFO bobbing over the board, the buy button's pulse). "Software": simulate, layout, draw list
// and pixels on the offscreen backend at 1080 x 1920. "Null", the peer in the same run: the same
// frame without the pixels, which shows what rasterising costs. Counters: mean and p99 frame time
// in ms against the 16.7 ms budget of 60 fps, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/FrameTimer.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "src/core/GameManager.h"
#include "src/player/PlayerRecords.h"
#include "src/scenes/Boot.h"
#include "src/scenes/MainFrame.h"
#include "src/ui/UIManager.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

using namespace engine::render;

// The game, booted once for the whole run.
struct Game {
    Player::PlayerRecords records;
    std::unique_ptr<cats::GameBoot> boot;

    Game() {
        const auto dir = std::filesystem::temp_directory_path() / "cats_gameui_bench";
        std::filesystem::create_directories(dir);
        engine::Prefs::open(dir / "prefs.db");
        Player::PlayerRecords::SetCurrent(&records);
        auto& pd = GameManager::PlayerData();
        pd.CurGoldString = "123456789012";
        pd.CurDiamond = 1234;
        for (int i = 0; i < 12; ++i) {
            pd.CatAllDataList.emplace_back();
            pd.CatAllDataList.back().Index = i;
            pd.CatAllDataList.back().CatId = 1 + i;
        }
        engine::ui::Screen::setResolution(1080, 1920);
        cats::BootOptions quiet;
        quiet.welcomeDialog = false;
        quiet.welcomeTip = false;
        boot = std::make_unique<cats::GameBoot>(quiet);
        boot->start();
        auto* main = MainFrame::mInstance;
        // 18 more cats along the floor.
        auto* parade = engine::GameObject::create("Parade", &main->transform());
        engine::ui::ensureRect(*parade).setSize(1080, 200);
        parade->transform().setLocalPosition({0, 620, 0});
        for (int i = 0; i < 18; ++i) {
            auto* cat = engine::GameObject::create("Cat", &parade->transform());
            engine::ui::ensureRect(*cat).setSize(110, 110);
            cat->transform().setLocalPosition({-500.0f + 58.0f * i, (i % 2) * 40.0f, 0});
            cat->addComponent<engine::ui::Image>()->setSprite(MainFrame::catSprite(1 + i % 16));
        }
        // Two running tweens, endless so that every measured frame has them.
        engine::Transform* buy = main->transform().find("Bottom/BuyBtn");
        engine::tween::scale(*buy, 1.06f, 0.6f).setLoops(-1, engine::LoopType::Yoyo);
        engine::Transform* ufo = main->transform().find("Ufo");
        ufo->gameObject().setActive(true);
        engine::tween::localMoveY(*ufo, ufo->localPosition().y - 40.0f, 1.0f)
            .setLoops(-1, engine::LoopType::Yoyo);
    }
};

Game& game() {
    static Game g;
    return g;
}

template <class Frame>
void measure(benchmark::State& state, Backend& backend, Frame frame) {
    cats::bench::measureFrames(state, frame);
    state.counters["quads"] = backend.stats().quads;
}

void run(benchmark::State& state, Backend& backend) {
    Game& g = game();
    DrawList list;
    measure(state, backend, [&] {
        g.boot->update(1.0f / 60.0f);
        backend.beginFrame();
        g.boot->draw(list);
        backend.submit(list);
        backend.endFrame();
    });
}

void BM_MainScreen_Software(benchmark::State& state) {
    SoftwareBackend backend;
    run(state, backend);
}
void BM_MainScreen_Null(benchmark::State& state) {
    NullBackend backend;
    run(state, backend);
}

}  // namespace

BENCHMARK(BM_MainScreen_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainScreen_Null)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
