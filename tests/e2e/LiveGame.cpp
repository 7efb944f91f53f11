// The live game of the in-process e2e cases; see LiveGame.h.
#include "tests/e2e/LiveGame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/core/Global.h"
#include "src/servers/NetGameManager.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

// The process id keeps test processes apart. The same name used again in one process gives the
// same folder, emptied first, so two such games must not live at once.
fs::path freshFolder(const std::string& name) {
    const fs::path root = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "device");
    return root;
}

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

LiveGame::LiveGame(const std::string& name, bool english)
    : root(freshFolder(name)), server(root), clock(nowMs()) {
    // The server comes first, because start() returns with the bound ports in the config folder
    // that CATS_CONFIG_DIR then names. The clock, the data folder and the settings are in place
    // before GameBoot is created.
    server.start();
    setenv("CATS_CONFIG_DIR", server.configDir().c_str(), 1);
    engine::setClock(&clock);
    engine::Device::configure({.dataFolder = root / "device"});
    engine::Prefs::open(root / "device" / "prefs.db");
    if (english) engine::Prefs::setInt("language", static_cast<int32_t>(Language::English));
    engine::ui::Screen::setResolution(1080, 1920);
    game = new cats::GameBoot({.servers = true});
}

LiveGame::~LiveGame() {
    // The settings file lies under `root`, so it is closed before the folder is removed.
    engine::Prefs::close();
    engine::setClock(nullptr);
    unsetenv("CATS_CONFIG_DIR");
    server.kill();  // what it keeps is checked; no need to wait for a graceful stop
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The clock and the game move by the same time, and the real pause lets the server process work in
// between.
void LiveGame::frame(int64_t ms) {
    clock.advanceMs(ms);
    game->update(static_cast<float>(ms) / 1000.0f);
    engine::ui::UiSystem::instance().layout();  // as drawing the frame does
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// On success `done` runs twice in a row, in the loop and in the return, so it must bear being
// repeated.
bool LiveGame::until(const std::function<bool()>& done, int frames) {
    for (int i = 0; i < frames && !done(); ++i) frame();
    return done();
}

// Does nothing unless CATS_SHOTS names a folder. The picture is 540 by 960, half the screen size
// set in the constructor in each direction.
void LiveGame::shot(const std::string& name) {
    const char* folder = std::getenv("CATS_SHOTS");
    if (!folder) return;
    engine::render::SoftwareBackend backend({540, 960});
    engine::render::DrawList list;
    game->draw(list);
    const auto size = engine::ui::UiSystem::of(game->engine()).layoutSize();
    backend.setLayoutSize(size.x, size.y);
    backend.beginFrame();
    backend.submit(list);
    backend.endFrame();
    EXPECT_TRUE(backend.screenshot((fs::path(folder) / name).string()));
}

bool LiveGame::recordStored() const {
    // No account, a NULL and an unreadable database each give an empty string, so they count as
    // not stored yet.
    return !server.queryOne("SELECT allinfo FROM accounts ORDER BY id").empty();
}

void LiveGameTest::SetUp() {
    live = std::make_unique<LiveGame>(name_, true);
    game = live->game;
    server = &live->server;
    ASSERT_TRUE(game->start()) << game->error();
    ASSERT_TRUE(until([&] { return game->playing(); }));
    // Being in game is not enough for tests that read the server's database, so this also waits
    // until a record has arrived there.
    ASSERT_TRUE(until([&] {
        NetGameManager* net = NetGameManager::live();
        return net && net->inGame() && live->recordStored();
    }));
}

}  // namespace e2e
