// Cold start to the main screen's first drawn frame, as the window starts: comic already seen,
// no server (offline), no download, sized pictures and new glyphs on their workers, drawn by the
// software backend at 540 x 960. Each start runs in a fresh process (this program again, with
// --one), so caches and tables start cold; the built-in packages and the loose content folder
// (the peer) take turns, and so do glyphs made on the worker and in the frame (the peer).
//
//   startup_time [runs]         prints per start: frames, the ms of work to the first main frame
//                               drawn with every picture and text (start-up plus each frame's own
//                               time, the waits between 60 Hz frames left out) beside the wall
//                               ms with that pacing, the longest
//                               loading-screen frame with its phases (update, building the draw
//                               list, drawing it) and the glyphs it rasterised, each step's ms
//                               and every frame's ms
//   startup_time --smoke        one round, as CI's smoke run
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/render/Text.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/board/UI_Main.h"
#include "src/player/PlayerRecords.h"
#include "src/scenes/Boot.h"
#include "src/scenes/LoadScene.h"
#include "src/scenes/UpdateScene.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One frame's wall time by phase; drawing is where texts are laid out and their glyphs made.
struct FrameTime {
    double update = 0, build = 0, draw = 0;
    size_t newGlyphs = 0;
    double total() const { return update + build + draw; }
};

FrameTime frame(cats::GameBoot& game, engine::render::SoftwareBackend& backend,
                engine::render::DrawList& list, float dt) {
    FrameTime t;
    const size_t glyphs = engine::render::FontCache::instance().glyphCount();
    auto p = Clock::now();
    game.update(dt);
    t.update = msSince(p);
    p = Clock::now();
    list.clear();
    game.draw(list);
    t.build = msSince(p);
    p = Clock::now();
    const auto size = engine::ui::UiSystem::of(game.engine()).layoutSize();
    backend.setLayoutSize(size.x, size.y);
    backend.beginFrame();
    backend.submit(list);
    backend.endFrame();
    t.draw = msSince(p);
    t.newGlyphs = engine::render::FontCache::instance().glyphCount() - glyphs;
    return t;
}

bool loadingShown() {
    return LoadScene::Active && LoadScene::Active->gameObject().activeInHierarchy();
}

int one(bool packages, bool glyphWorker) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() /
        ("cats_startup_time_" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    engine::DeviceOptions device;
    device.dataFolder = dir;
    engine::Device::configure(device);
    engine::Prefs::open(dir / "prefs.db");
    engine::Prefs::setInt("Cg", 1);
    Player::PlayerRecords records;
    Player::PlayerRecords::setCurrent(&records);

    const auto t0 = Clock::now();
    engine::render::SoftwareBackend backend({540, 960});
    engine::ui::Screen::setResolution(540, 960);
    engine::render::TextureCache::instance().setAsync(true);
    engine::render::FontCache::instance().setAsync(glyphWorker);
    cats::BootOptions options;
    if (packages) options.packages = CATS_PACKAGES_DIR;
    options.intro = true;
    auto* game = new cats::GameBoot(options);  // lives to the end, as in cats
    if (!game->start()) {
        std::fprintf(stderr, "startup_time: %s\n", game->error().c_str());
        return 1;
    }
    const double startMs = msSince(t0);
    std::vector<UpdateScene::StepTime> steps;
    if (UpdateScene::Active) steps = UpdateScene::Active->stepTimes();
    engine::render::DrawList list;
    int frames = 0;
    FrameTime longestLoading;
    std::vector<double> frameTimes;
    double workMs = startMs;  // what start-up costs apart from waiting for the next 60 Hz frame
    auto last = Clock::now();
    bool drawnMain = false;
    while (!drawnMain && frames < 600) {
        const auto f0 = Clock::now();
        const float dt = std::chrono::duration<float>(f0 - last).count();
        last = f0;
        const bool loading = loadingShown();
        const FrameTime t = frame(*game, backend, list, frames == 0 ? 1.0f / 60.0f : dt);
        ++frames;
        const double ms = msSince(f0);
        const size_t missing = engine::render::TextureCache::instance().pending(true) +
                               static_cast<size_t>(backend.stats().textsWaiting);
        frameTimes.push_back(ms);
        workMs += ms;
        // A frame that hid the loading screen still drew it.
        if ((loading || loadingShown()) && t.total() > longestLoading.total()) longestLoading = t;
        // Drawn means every picture of the frame was there (at some size) and every text was
        // drawn: none of them still on a worker when the frame was built.
        drawnMain = UI_Main::mInstance != nullptr && missing == 0;
        // Frames come at 60 Hz as in the vsynced window.
        if (!drawnMain && ms < 1000.0 / 60.0)
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(1000.0 / 60.0 - ms));
    }
    const double totalMs = msSince(t0);
    // The loading screen's remaining frames (fill and hide), for its longest frame.
    for (int i = 0; i < 30 && loadingShown(); ++i) {
        const FrameTime t = frame(*game, backend, list, 1.0f / 60.0f);
        if (t.total() > longestLoading.total()) longestLoading = t;
    }
    std::printf(
        "%-8s %-6s frames %3d  work to main drawn %6.1f ms  (start %6.1f ms; wall at 60 Hz %7.1f "
        "ms)  longest loading frame %5.1f ms "
        "(update %.1f, list %.1f, draw %.1f, %zu new glyphs) |",
        packages ? "packages" : "folder", glyphWorker ? "worker" : "frame", frames, workMs, startMs,
        totalMs, longestLoading.total(), longestLoading.update, longestLoading.build,
        longestLoading.draw, longestLoading.newGlyphs);
    for (const auto& s : steps) std::printf(" %s %.1f", s.name.c_str(), s.ms);
    std::printf("\n         frame ms:");
    for (double t : frameTimes) std::printf(" %.1f", t);
    std::printf("\n");
    std::fflush(stdout);
    game->shutdown();
    engine::Prefs::close();
    fs::remove_all(dir);
    std::_Exit(drawnMain ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--one")
        return one(std::string(argv[2]) == "packages", std::string(argv[3]) == "worker");
    const bool smoke = argc >= 2 && std::string(argv[1]) == "--smoke";
    const int runs = smoke ? 1 : argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        for (const char* content : {"packages", "folder"})
            for (const char* glyphs : {"worker", "frame"}) {
                const std::string cmd =
                    std::string("\"") + argv[0] + "\" --one " + content + " " + glyphs;
                failed += std::system(cmd.c_str()) != 0;
            }
    }
    return failed ? 1 : 0;
}
