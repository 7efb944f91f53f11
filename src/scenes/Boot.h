// Sets up the game side for the program around it: the design tables, the sound manager, the
// global interface (dialog, tips, waiting indicator), the interface root and the main screen's
// frame, and a welcome message with a top tip.
//
// The program (app/) calls cats::bootGame(host) with its host; the host is used only through
// onInput / onUpdate / onDraw and backend().outputSize(), so this folder never includes app/.
#pragma once

#include <memory>

#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "src/ui/TimerManager.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace cats {

struct BootOptions {
    bool welcomeDialog = true;  // the "welcome back" dialog at start
    bool welcomeTip = true;     // a top tip at start
};

class GameBoot {
public:
    explicit GameBoot(BootOptions options = {});
    ~GameBoot();
    GameBoot(const GameBoot&) = delete;
    GameBoot& operator=(const GameBoot&) = delete;

    // Builds the scene; false (logged) when the main screen could not open.
    bool start();
    void input(const engine::render::InputEvent& e);
    void update(float dt);
    void draw(engine::render::DrawList& list);
    // The output's size in pixels; the interface adapts to its shape.
    void setScreen(int width, int height);

    engine::Engine& engine() { return *engine_; }
    MyTimer::TimerManager& timers() { return timers_; }
    engine::GameObject* canvas() const { return canvas_; }

private:
    BootOptions options_;
    std::unique_ptr<engine::Engine> engine_;
    MyTimer::TimerManager timers_;
    engine::GameObject* canvas_ = nullptr;
    bool started_ = false;
};

template <class Host>
void bootGame(Host& host, BootOptions options = {}) {
    // Lives until the process ends and is never torn down: the host's callbacks use it for the
    // whole run, and the process-wide services its objects touch on destruction are gone by then.
    static GameBoot& game = *new GameBoot(options);
    const auto size = host.backend().outputSize();
    game.setScreen(size.w, size.h);
    game.start();
    host.onInput([](const engine::render::InputEvent& e) { game.input(e); });
    host.onUpdate([&host](float dt) {
        const auto s = host.backend().outputSize();
        game.setScreen(s.w, s.h);
        game.update(dt);
    });
    host.onDraw([](engine::render::DrawList& list) { game.draw(list); });
}

}  // namespace cats
