// The program around the game: the backend (window, or offscreen when headless), the audio
// backend, the content folder, scripted input and the frame loop. Three callbacks make a frame:
// input (layout-space pointer events), update (one frame of simulation) and draw (fill the
// frame's DrawList). By default they drive the current Engine and its interface: input to the
// event system, Engine::step, and the canvases' draw list; the game only builds its scene. The
// output size is the interface's screen resolution, so the canvas scaler adapts to the window.
//
// Frame n, counted from 1: window events and the bot's actions for n go to the input callback,
// update(dt) runs, audio advances, the DrawList is drawn and shown; when n is the last frame and
// a screenshot is wanted it is written before the frame is shown. Windowed frames take the real
// time between frames (vsync paces them); headless frames are exactly 1/60 s and never wait, and
// the clock the game reads advances by that 1/60 s a frame.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/BotScript.h"
#include "engine/core/Result.h"
#include "engine/render/AssetSource.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/render/RedrawGate.h"

namespace engine {
class ManualClock;
}
namespace engine::audio {
class AudioBackend;
}

namespace cats::app {

class AppHost {
public:
    using InputFn = std::function<void(const engine::render::InputEvent&)>;
    using UpdateFn = std::function<void(float dt)>;
    using DrawFn = std::function<void(engine::render::DrawList&)>;
    using LayoutFn = std::function<void()>;
    using HoldFn = std::function<bool()>;

    static constexpr float kFixedStep = 1.0f / 60.0f;

    explicit AppHost(AppOptions options);
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // Opens the backend and audio, points the engine at the content and data folders, loads the
    // bot script. Fails with the reason when the run cannot start.
    engine::Status start();
    // For tests and tools: run on this backend instead of making one.
    engine::Status start(std::unique_ptr<engine::render::Backend> backend);

    void onInput(InputFn fn) { input_ = std::move(fn); }
    void onUpdate(UpdateFn fn) { update_ = std::move(fn); }
    void onDraw(DrawFn fn) { draw_ = std::move(fn); }
    // Headless frames that nothing captures only lay the interface out (pointer hits need it);
    // the frame before a capture is drawn too, as pictures are sized by their previous frame.
    void onLayout(LayoutFn fn) { layout_ = std::move(fn); }
    // Headless: while this says yes (the start-up waits for a server's answer) frames neither
    // count nor move game time, so a bot's taps and the frame budget meet the same screens
    // however long the answer takes on a busy machine. At most kMaxHold of real time in all, so
    // a server that never answers still meets the game's own time-outs.
    static constexpr std::chrono::milliseconds kMaxHold{5000};
    void onHold(HoldFn fn, std::chrono::milliseconds most = kMaxHold) {
        hold_ = std::move(fn);
        maxHold_ = most;
    }

    // Runs frames until the last one, a quit (window closed, Escape, bot "quit") or quit().
    // Returns the process exit code: 0, or 1 when a screenshot could not be written.
    int run();
    // One frame; false once the run is over.
    bool frame();
    void quit() { quit_ = true; }
    // Safe from a signal handler: the run ends after the current frame, like a closed window.
    static void requestStop() { s_stopRequested.store(true); }
    static bool stopRequested() { return s_stopRequested.load(); }
    // Window mode takes SDL's offscreen and dummy drivers only when SDL_VIDEODRIVER names them.
    static bool windowDriverAllowed(const char* driver);

    const AppOptions& options() const { return options_; }
    engine::render::Backend& backend() { return *backend_; }
    engine::render::DrawList& drawList() { return list_; }
    const engine::render::IAssetSource& content() const;
    int frameNumber() const { return frame_; }
    // Frames this run lasts; 0 = until quit.
    int lastFrame() const { return lastFrame_; }
    const BotScript& bot() const { return bot_; }

private:
    void finishStart();
    // Content and data folders and screenshot paths, checked before the first frame.
    engine::Status checkPaths();
    void deliver(const engine::render::InputEvent& e);
    // Whether the next frame is captured (a screenshot action, or the last frame's screenshot).
    bool capturesNextFrame();

    AppOptions options_;
    std::unique_ptr<engine::render::Backend> backend_;
    std::unique_ptr<engine::audio::AudioBackend> audio_;
    std::unique_ptr<engine::render::FolderAssetSource> content_;
    BotScript bot_;
    std::unique_ptr<engine::ManualClock> manualClock_;  // headless: game time follows the frames
    engine::render::DrawList list_;
    engine::render::RedrawGate redraw_;
    std::vector<engine::render::InputEvent> events_;
    std::vector<const BotAction*> actions_, nextActions_;
    InputFn input_;
    UpdateFn update_;
    DrawFn draw_;
    LayoutFn layout_;
    HoldFn hold_;
    std::chrono::milliseconds maxHold_ = kMaxHold;
    std::chrono::steady_clock::duration held_{};
    int frame_ = 0;
    int lastFrame_ = 0;
    bool quit_ = false;
    bool screenshotFailed_ = false;
    uint64_t lastTicks_ = 0;
    int iconTries_ = 0;  // frames the window icon waited for its picture
    static std::atomic<bool> s_stopRequested;
};

}  // namespace cats::app
