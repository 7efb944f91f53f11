// The main screen as the game runs it (the real boot, templates and tables, on the manual clock):
// a full board of twelve cats with their gold pops, every timer of the screen, auto merge on.
//
//   BM_MainScreen_Sim            one frame of simulation and layout, null backend
//   BM_MainScreen_Software540    the same frame drawn on the offscreen software backend, 540 x 960
//   BM_MainScreen_Software1080   ... at 1080 x 1920, with the AVX2 spans where there are any;
//                                x_memcpy is the frame time over memcpy_ms, one memcpy of a
//                                1080 x 1920 ARGB frame timed in the same run
//   BM_MainScreen_Software1080Plain  the same with the plain spans
//   BM_MainScreen_Busy           frames of a player who merges the lowest pair, sells the lowest
//                                cat of a full board without pairs and buys into the free cells
//                                every second (allocations expected: cells and records are made)
//   BM_HourOfPlay                3600 s of play from a new player's board, frame by frame at
//                                1/60 s, auto merge on and a bot buying whenever it can and taking
//                                every hand-off panel's plain reward; "speedup" is game time over
//                                wall time
//
// The busy frames must have bought and merged about once a second, and the hour must reach cat 8
// and player level 8 (what the new-player bot reaches in 20 minutes); otherwise the benchmark
// fails and the program exits 1.
//
// Counters: mean and p99 frame time against the 16.7 ms budget of 60 fps, heap allocations per
// frame. The steady frames have no pair on the board, so auto merge looks every second and finds
// nothing, and should allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/FrameTimer.h"
#include "bench/WorkCheck.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/render/SoftCanvas.h"
#include "engine/time/Clock.h"
#include "engine/ui/Screen.h"
#include "src/board/RewardPanels.h"
#include "src/board/UI_GridPanel.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/playerData.h"
#include "src/ui/UIManager.h"

namespace {

using namespace engine::render;

constexpr float kStep = 1.0f / 60.0f;

// The first player level with the largest board.
int32_t biggestBoardLevel(int32_t& cells) {
    int32_t level = 1;
    cells = 0;
    for (const auto& [id, row] : TableWrapper<playerData>::Instance->GetDictionary()) {
        if (row.SpaceNum > cells) {
            cells = row.SpaceNum;
            level = row.ID;
        }
    }
    return level;
}

// Different cats in every cell (no pair), plenty of auto-merge time.
Player::PlayerData fullBoard() {
    Player::PlayerData pd;
    int32_t cells = 12;
    if (TableWrapper<playerData>::Instance) pd.setLevel(biggestBoardLevel(cells));
    pd.guide = 1;
    pd.CurGoldString = "0";
    pd.AutoAllTime = 1'000'000;
    for (int i = 0; i < cells; ++i) {
        Player::CatAllData r;
        r.Guid = Global::GenerateId();
        r.Index = i;
        r.CatId = 1 + 2 * i;
        pd.CatAllDataList.push_back(r);
    }
    pd.CurrentMaxLv = 1 + 2 * (cells - 1);
    return pd;
}

struct Game {
    engine::ManualClock clock;
    std::unique_ptr<cats::GameBoot> boot;

    Game() {
        engine::setClock(&clock);
        const auto dir = std::filesystem::temp_directory_path() / "cats_main_screen_bench";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        engine::Prefs::open(dir / "prefs.db");
        engine::Prefs::setInt("language", static_cast<int32_t>(Language::English));
        JsonHelper::Save(CacheKey::PlayerData, fullBoard());
        engine::ui::Screen::setResolution(1080, 1920);
        boot = std::make_unique<cats::GameBoot>();
        if (!boot->start()) std::abort();
        for (int i = 0; i < 120; ++i) step();
    }
    void step() {
        clock.advanceSeconds(kStep);
        boot->update(kStep);
    }
    UI_Main& main() { return *UI_Main::mInstance; }
    // Back to the full board of different cats.
    void reset() {
        GameManager::Records().setPlayerData(fullBoard());
        main().RefreshCatData();
        for (int i = 0; i < 60; ++i) step();
    }
    // The bot: buys while it can pay and a cell is free; the number bought.
    int buyWhatItCan() {
        auto& pd = GameManager::PlayerData();
        auto& m = main();
        int bought = 0;
        for (int tries = 0; tries < 12; ++tries) {
            if (!m.oneKeyBuyCatdata || m.m_OneKeyBuyCatPrice.empty()) break;
            if (pd.CurGold() < BigGold::parse(m.m_OneKeyBuyCatPrice)) break;
            if (!m.gridPanel() || !m.gridPanel()->GetEmptyGrid()) break;
            const size_t before = pd.CatAllDataList.size();
            m.ClickBuyBtn();
            if (pd.CatAllDataList.size() == before) break;
            ++bought;
        }
        return bought;
    }
    // A new cat or a player level opens its panel over the board, which pauses auto merge until
    // the player closes it: the bot takes the plain reward as a player in a hurry does.
    void takeHandOffs() {
        for (int open = 0; open < 8; ++open) {
            BasePanel* top = UIManager::Instance().current();
            if (auto* getCat = dynamic_cast<UI_GetCatPanel*>(top)) {
                getCat->ClickCloseBtn();
            } else if (auto* levelUp = dynamic_cast<UI_PlayerLvlPanel*>(top)) {
                levelUp->ClickGetBtn();
            } else if (auto* upgrade = dynamic_cast<UI_FreeUpgradePanel*>(top)) {
                upgrade->ClickCloseBtn();
            } else {
                return;
            }
            if (UIManager::Instance().current() == top) return;  // it would not close
        }
    }
    // The busy player's second: the lowest pair merged, or on a full board without one the
    // three lowest cats sold to make room for new ones. True when something merged.
    bool mergeOrSell() {
        auto& m = main();
        if (auto pair = m.nextAutoPair()) return m.Compound(pair->first, pair->second);
        auto* grid = m.gridPanel();
        if (!grid || grid->GetEmptyGrid()) return false;
        std::vector<std::pair<int32_t, int64_t>> cats;  // level, guid
        for (const auto& r : GameManager::PlayerData().CatAllDataList)
            if (!r.IsBox) cats.emplace_back(r.CatId, r.Guid);
        std::sort(cats.begin(), cats.end());
        for (size_t i = 0; i < cats.size() && i < 3; ++i) grid->sellRecord(cats[i].second);
        return false;
    }
};

Game& game() {
    static Game g;
    return g;
}

// Like measureFrames, and also counts the frames that allocate nothing: every frame but the
// once-a-second ones (income credited and stored, the play counter stored, the auto-merge look).
template <class Frame>
void measureSteady(benchmark::State& state, Frame&& frame) {
    for (int i = 0; i < 120; ++i) frame();
    std::vector<double> ms;
    ms.reserve(1 << 16);
    size_t total = 0, quiet = 0, frames = 0;
    for (auto _ : state) {
        const size_t a0 = cats::testing::allocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        const auto t1 = std::chrono::steady_clock::now();
        const size_t n = cats::testing::allocationCount() - a0;
        total += n;
        quiet += n == 0;
        ++frames;
        if (ms.size() < ms.capacity())
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    cats::bench::reportFrameTimes(state, ms);
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(total) / static_cast<double>(frames) : 0;
    state.counters["alloc_free_frames_pct"] =
        frames ? 100.0 * static_cast<double>(quiet) / static_cast<double>(frames) : 0;
}

void frames(benchmark::State& state, Backend& backend, int w, int h) {
    Game& g = game();
    g.boot->setScreen(w, h);
    g.reset();
    DrawList list;
    measureSteady(state, [&] {
        g.step();
        backend.beginFrame();
        // buildDrawList starts the list again, keeping its buffers
        g.boot->draw(list);
        backend.submit(list);
        backend.endFrame();
    });
    state.counters["quads"] = backend.stats().quads;
}

void BM_MainScreen_Sim(benchmark::State& state) {
    NullBackend backend({1080, 1920});
    frames(state, backend, 1080, 1920);
}
void BM_MainScreen_Software540(benchmark::State& state) {
    SoftwareBackend backend({540, 960});
    frames(state, backend, 540, 960);
}
// The peer of a drawn frame: writing one 1080 x 1920 ARGB frame once, as memcpy does, between
// two buffers already in memory. In ms, the best of a few batches (the machine may be busy).
double memcpyFrameMs() {
    const size_t bytes = size_t{1080} * 1920 * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    constexpr int kBatches = 5, kCopies = 40;
    double best = 1e9;
    for (int batch = 0; batch < kBatches; ++batch) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCopies; ++i) {
            std::memcpy(i % 2 ? a.data() : b.data(), i % 2 ? b.data() : a.data(), bytes);
            benchmark::ClobberMemory();
        }
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count() / kCopies);
    }
    if (a[bytes / 2] != b[bytes / 2]) std::abort();  // the copies happened
    return best;
}

void software1080(benchmark::State& state, bool wide) {
    SoftCanvas::setWideSpans(wide);
    SoftwareBackend backend({1080, 1920});
    frames(state, backend, 1080, 1920);
    SoftCanvas::setWideSpans(true);
    const double copy = memcpyFrameMs();
    state.counters["memcpy_ms"] = copy;
    state.counters["x_memcpy"] = copy > 0 ? state.counters["mean_ms"] / copy : 0;
}

// The wide spans where the processor has them, and the plain spans on the same frames.
void BM_MainScreen_Software1080(benchmark::State& state) {
    state.counters["wide"] = SoftCanvas::wideSpans();
    software1080(state, true);
}
void BM_MainScreen_Software1080Plain(benchmark::State& state) {
    software1080(state, false);
}

void BM_MainScreen_Busy(benchmark::State& state) {
    Game& g = game();
    g.boot->setScreen(1080, 1920);
    g.reset();
    GameManager::PlayerData().CurGoldString = "1000000000000000000000";
    NullBackend backend({1080, 1920});
    DrawList list;
    int64_t frame = 0, merged = 0, bought = 0;
    cats::bench::measureFrames(state, [&] {
        if (++frame % 60 == 0) {
            g.takeHandOffs();
            merged += g.mergeOrSell();
            bought += g.buyWhatItCan();
        }
        g.step();
        backend.beginFrame();
        // buildDrawList starts the list again, keeping its buffers
        g.boot->draw(list);
        backend.submit(list);
        backend.endFrame();
    });
    // Every second buys; a pair needs a second cat of a kind, so merges come at least every
    // other second. The first seconds fill the board, hence the slack.
    const int64_t seconds = frame / 60;
    state.counters["merges_per_s"] = seconds ? static_cast<double>(merged) / seconds : 0;
    state.counters["buys_per_s"] = seconds ? static_cast<double>(bought) / seconds : 0;
    cats::bench::requireWork(state, bought >= seconds - 2 && 2 * merged >= seconds - 4,
                             "the busy player did not buy every second and merge every other");
}

void BM_HourOfPlay(benchmark::State& state) {
    Game& g = game();
    g.boot->setScreen(1080, 1920);
    NullBackend backend({1080, 1920});
    DrawList list;
    double wall = 0;
    int64_t topCat = 0;
    for (auto _ : state) {
        // A fresh start: cat 1 on the board, auto merge on, the bot buys whenever it can.
        Player::PlayerData pd;
        pd.guide = 1;
        pd.CurGoldString = "100";
        pd.AutoAllTime = 1'000'000;
        Player::CatAllData first;
        first.Guid = Global::GenerateId();
        first.CatId = 1;
        pd.CatAllDataList.push_back(first);
        GameManager::Records().setPlayerData(pd);
        g.main().RefreshCatData();
        g.main().ShowOneKeyBuyCatdata(true);
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < 3600 * 60; ++f) {
            if (f % 30 == 0) {
                g.takeHandOffs();
                g.buyWhatItCan();
            }
            g.step();
            backend.beginFrame();
            // buildDrawList starts the list again, keeping its buffers
            g.boot->draw(list);
            backend.submit(list);
            backend.endFrame();
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        topCat += GameManager::PlayerData().CurrentMaxLv;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["wall_s"] = wall / runs;
    state.counters["speedup"] = 3600.0 / (wall / runs);
    state.counters["top_cat"] = static_cast<double>(topCat) / runs;
    state.counters["player_level"] = GameManager::PlayerData().Level();
    cats::bench::requireWork(
        state, topCat >= 8 * state.iterations() && GameManager::PlayerData().Level() >= 8,
        "an hour of play did not reach cat 8 and player level 8");
}

}  // namespace

BENCHMARK(BM_MainScreen_Sim)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_MainScreen_Software540)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MainScreen_Software1080)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MainScreen_Software1080Plain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MainScreen_Busy)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_HourOfPlay)->Unit(benchmark::kSecond)->Iterations(1);
CATS_BENCHMARK_MAIN();
