// Starts the game for the program around it: the server connections (when asked for), the
// game manager and its process set-up, the language, the design tables, the deployment
// settings, the stored player records, the sound manager, the global interface (dialog, tips,
// waiting indicator) and, once the game phase is finished, the main scene with the main screen.
//
// The start-up sequence is UpdateScene's (UpdateScene.h); with the servers it runs over frames: the
// launch step (the stored reply after 5 s), then the first entry into the game server. A start that
// reaches no server goes on offline with the local record instead of waiting for good, except where
// that record is missing while the device has an account: playing a fresh record then would
// overwrite the server's copy, so that start waits for the server. A refused enter goes back to the
// update scene and starts again.
//
// The program (app/) calls cats::bootGame(host) with its host; the host is used only through
// onInput / onUpdate / onDraw / onLayout / onHold and backend() (its output size, and the layout
// space it shows), so this folder never includes app/.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Result.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "src/core/GameManager.h"
#include "src/tables/GameData.h"
#include "src/ui/TimerManager.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

class UpdateScene;

namespace cats {

struct BootOptions {
    // The launch server address (JSON with "ip" and "port"); empty: GameConfig.json of the
    // config folder.
    std::string configFile;
    // A panel to open over the main screen at start, by its UIForm name ("" for none).
    std::string panel;
    // Talk to the launch and game servers (the program does); without, the game goes offline
    // at once, as the screens' own tests want.
    bool servers = false;
    // Built-in content packages (catpack's builtin/); empty: the loose content folder.
    std::filesystem::path packages;
    // A first start shows the intro comic (the window; bots and tests go straight on).
    bool intro = false;
};

class GameBoot {
public:
    explicit GameBoot(BootOptions options = {});
    ~GameBoot();
    GameBoot(const GameBoot&) = delete;
    GameBoot& operator=(const GameBoot&) = delete;

    // Builds the game; fails with the reason, kept in error() too, when it cannot run (no
    // tables, broken settings, a store that cannot keep the records, no main screen). With the
    // servers the main screen opens on a later frame; a failure then clears ok(), sets error()
    // and calls the quit handler.
    engine::Status start();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    void input(const engine::render::InputEvent& e);
    void update(float dt);
    void draw(engine::render::DrawList& list);
    // Lays the interface out without drawing it (a headless frame nothing captures).
    void layout();
    // The start-up is waiting for a server's answer (the launch reply, a content download, the
    // first entry into the game server).
    bool waitingForServer() const;
    // The same, and the backend is set to show the whole layout space the root canvas's scaler
    // chose for the screen (wider than 1080 x 1920 on a wide window), not a cut-off part of it.
    void draw(engine::render::DrawList& list, engine::render::Backend& backend);
    // The output's size in pixels; the interface adapts to its shape.
    void setScreen(int width, int height);
    // The run is over (window closed, SIGTERM, end of a headless run): every record is stored
    // and the store flushed.
    void shutdown();

    // The start-up is over: the main screen is open (online or offline).
    bool playing() const { return mainOpened_; }
    // The launch server asked for a newer client, or the game server refused this one twice:
    // the update dialog shows and the game does not start.
    bool mustUpdate() const;

    engine::Engine& engine() { return *engine_; }
    MyTimer::TimerManager& timers() { return timers_; }
    engine::GameObject* canvas() const { return canvas_; }

private:
    // Records a failure that comes after the start (ok() false, error(), the log).
    bool fail(std::string reason);
    engine::Status startSteps();
    engine::Status loadSettings();
    // The main screen and the pop-up's template exist (checked before the first frame).
    engine::Status checkScreens();
    // A --panel name names a UIForm row or the house advert, and its template is there.
    engine::Status checkPanel(const std::string& name);
    // The main scene: the interface root, the pop-up backdrop and the main screen.
    void openMainScene();
    bool openPanel(const std::string& name);
    // The content part of the first scene, driven to its end before the first frame.
    engine::Status loadContent();
    UpdateScene* makeFirstScene();
    void addSplash();
    // The scene "Update" again (GameManager::GotoUpdate: a language change, a refused entry).
    void restartFirstScene();

    BootOptions options_;
    std::unique_ptr<engine::Engine> engine_;
    MyTimer::TimerManager timers_;
    engine::GameObject* canvas_ = nullptr;
    engine::GameObject* updateCanvas_ = nullptr;
    std::string error_;
    bool started_ = false;
    bool ok_ = false;
    bool mainOpened_ = false;
    // Enters the game server refused this run (a second one stops with the update dialog).
    int refusals_ = 0;
};

template <class Host>
GameBoot& bootGame(Host& host, BootOptions options = {}) {
    // Lives until the process ends and is never torn down: the host's callbacks use it for the
    // whole run, and the process-wide services its objects touch on destruction are gone by then.
    static GameBoot& game = *new GameBoot(options);
    const auto size = host.backend().outputSize();
    game.setScreen(size.w, size.h);
    // The reset dialog ends the program like a closed window, as does a start that fails later.
    GameManager::setQuitHandler([&host] { host.quit(); });
    if (!game.start()) return game;
    host.onInput([](const engine::render::InputEvent& e) { game.input(e); });
    host.onUpdate([&host](float dt) {
        const auto s = host.backend().outputSize();
        game.setScreen(s.w, s.h);
        game.update(dt);
    });
    host.onDraw([&host](engine::render::DrawList& list) { game.draw(list, host.backend()); });
    host.onLayout([] { game.layout(); });
    host.onHold([] { return game.waitingForServer(); });
    return game;
}

}  // namespace cats
