#include "app/AppHost.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/device/Device.h"
#include "engine/identity/Identity.h"
#include "engine/log/Log.h"
#include "engine/render/Text.h"
#include "engine/render/TextureCache.h"
#include "engine/time/Clock.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"

namespace cats::app {

using engine::render::InputEvent;

AppHost::AppHost(AppOptions options) : options_(std::move(options)) {
    // By default the host runs the current Engine and its interface; callers may replace each.
    input_ = [](const InputEvent& e) {
        engine::ui::UiSystem::of(engine::Engine::instance()).handleInput(e);
    };
    update_ = [](float dt) { engine::Engine::instance().step(dt); };
    layout_ = [] { engine::ui::UiSystem::of(engine::Engine::instance()).layout(); };
    draw_ = [this](engine::render::DrawList& list) {
        auto& ui = engine::ui::UiSystem::of(engine::Engine::instance());
        ui.buildDrawList(list);
        // The canvas scaler decides the layout space (wider on a tall phone); show all of it.
        const engine::render::Point size = ui.layoutSize();
        if (backend_ && size.x > 0 && size.y > 0 &&
            (size.x != backend_->layoutWidth() || size.y != backend_->layoutHeight()))
            backend_->setLayoutSize(size.x, size.y);
    };
}

AppHost::~AppHost() {
    if (manualClock_ && &engine::clock() == manualClock_.get()) engine::setClock(nullptr);
    engine::audio::AudioSystem::instance().setBackend(nullptr);
    if (content_) engine::render::setDefaultAssetSource(nullptr);
}

const engine::render::IAssetSource& AppHost::content() const {
    return content_ ? *content_ : engine::render::defaultAssetSource();
}

engine::Status AppHost::start() {
    // The bot script may ask for screenshots, so read it before choosing the backend.
    if (!options_.botScript.empty()) ENGINE_TRY(bot_.load(options_.botScript));
    bool wantPixels = !options_.screenshot.empty();
    for (const BotAction& a : bot_.actions())
        wantPixels = wantPixels || a.kind == BotAction::Kind::Screenshot;
    ENGINE_TRY(checkPaths());
    auto backend = engine::render::makeBackend(options_.headless, wantPixels,
                                               {options_.width, options_.height});
    if (backend && !options_.headless && !windowDriverAllowed(SDL_GetCurrentVideoDriver()))
        backend.reset();  // an invisible "window" that would run unthrottled and unseen
    if (!backend)
        return engine::Failure{"no window could be opened (no display?); run with --headless"};
    if (!options_.headless) {
        auto mixer = std::make_unique<engine::audio::MixerAudioBackend>();
        if (mixer->ok()) {
            engine::audio::AudioSystem::instance().setBackend(mixer.get());
            audio_ = std::move(mixer);
        }
    }
    backend_ = std::move(backend);
    finishStart();
    return {};
}

engine::Status AppHost::start(std::unique_ptr<engine::render::Backend> backend) {
    if (!options_.botScript.empty()) ENGINE_TRY(bot_.load(options_.botScript));
    ENGINE_TRY(checkPaths());
    backend_ = std::move(backend);
    finishStart();
    return {};
}

void AppHost::finishStart() {
    engine::DeviceOptions device;
    if (!options_.contentDir.empty()) device.contentFolder = options_.contentDir;
    if (!options_.dataDir.empty()) device.dataFolder = options_.dataDir;
    engine::Device::configure(device);
    if (!options_.contentDir.empty()) {
        content_ = std::make_unique<engine::render::FolderAssetSource>(
            engine::Device::contentFolder().string());
        engine::render::setDefaultAssetSource(content_.get());
    }
    const engine::render::Size out = backend_->outputSize();
    engine::ui::Screen::setResolution(out.w, out.h);
    // In the window, sized pictures and new glyphs are rasterised on workers so no frame waits
    // for one; headless frames stay exact.
    engine::render::TextureCache::instance().setAsync(!options_.headless);
    engine::render::FontCache::instance().setAsync(!options_.headless);
    // A headless frame is exactly 1/60 s of game time, so the wall clock the game reads (play
    // seconds, stored times, day changes) moves with the frames, not with how fast they run.
    if (options_.headless && !manualClock_) {
        manualClock_ = std::make_unique<engine::ManualClock>(engine::clock().nowMs());
        engine::setClock(manualClock_.get());
    }
    lastFrame_ = options_.frames;
    if (lastFrame_ == 0 && options_.headless) {
        // A headless run needs an end: the bot's last action, or one second.
        lastFrame_ = bot_.empty() ? 60 : bot_.lastFrame() + 1;
    }
    frame_ = 0;
    quit_ = false;
    // For measuring what drawing only the frames that changed saves: CATS_REDRAW=all draws
    // every frame of the window.
    const char* redraw = std::getenv("CATS_REDRAW");
    if (redraw && std::string(redraw) == "all") redraw_.setTolerance(-1);
}

bool AppHost::windowDriverAllowed(const char* driver) {
    const std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy") return true;
    // Only when someone asked for exactly that driver.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && name == asked;
}

namespace {

// Whether a file can be written at `path`, found out by writing it (and removing it again when
// it was not there before), so that a run never ends on a screenshot that cannot be saved.
bool writable(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    const bool existed = std::filesystem::exists(path, ec);
    {
        std::ofstream probe(path, std::ios::binary | std::ios::app);
        if (!probe) return false;
    }
    if (!existed) std::filesystem::remove(path, ec);
    return true;
}

}  // namespace

engine::Status AppHost::checkPaths() {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!options_.contentDir.empty() && !fs::is_directory(options_.contentDir, ec)) {
        return engine::Failure{"the content folder \"" + options_.contentDir + "\" does not exist"};
    }
    if (!options_.dataDir.empty()) {
        const fs::path dir = options_.dataDir;
        if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
            return engine::Failure{"the data folder \"" + options_.dataDir +
                                   "\" is a file, not a folder"};
        }
        if (!fs::is_directory(dir, ec) && (fs::create_directories(dir, ec), ec)) {
            return engine::Failure{"the data folder \"" + options_.dataDir +
                                   "\" cannot be created: " + ec.message()};
        }
        const fs::path probe = dir / ".cats_write_test";
        if (!writable(probe.string())) {
            return engine::Failure{"the data folder \"" + options_.dataDir +
                                   "\" cannot be written"};
        }
    }
    std::vector<std::string> shots;
    if (!options_.screenshot.empty()) shots.push_back(options_.screenshot);
    for (const BotAction& a : bot_.actions())
        if (a.kind == BotAction::Kind::Screenshot) shots.push_back(a.path);
    for (const std::string& path : shots) {
        if (!writable(path)) {
            return engine::Failure{"the screenshot \"" + path + "\" cannot be written"};
        }
    }
    return {};
}

std::atomic<bool> AppHost::s_stopRequested{false};

void AppHost::deliver(const InputEvent& e) {
    if (e.type == InputEvent::Type::Quit) {
        quit_ = true;
        return;
    }
    if (e.type == InputEvent::Type::Key && e.down && e.key == SDLK_ESCAPE) {
        // Escape first leaves a text field being edited; only then does it end the game.
        if (auto* field = engine::ui::InputField::focused())
            field->blur();
        else
            quit_ = true;
        return;
    }
    if (e.type == InputEvent::Type::Resize) engine::ui::Screen::setResolution(e.size.w, e.size.h);
    if (e.type == InputEvent::Type::Pause) {
        engine::Engine::instance().applicationPaused(e.down);
        return;
    }
    if (input_) input_(e);
}

bool AppHost::frame() {
    if (s_stopRequested.load()) quit_ = true;
    if (!backend_ || quit_ || (lastFrame_ > 0 && frame_ >= lastFrame_)) return false;
    if (options_.headless && hold_ && held_ < maxHold_ && hold_()) {
        // A held frame only lets the game look for the answer: no bot action, no game time.
        const auto start = std::chrono::steady_clock::now();
        if (update_) update_(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held_ += std::chrono::steady_clock::now() - start;
        return true;
    }
    ++frame_;
    float dt = kFixedStep * static_cast<float>(manualClock_ ? options_.timeScale : 1);
    if (manualClock_) manualClock_->advanceSeconds(dt);
    if (!options_.headless) {
        const uint64_t now = SDL_GetPerformanceCounter();
        if (lastTicks_ != 0) {
            dt = static_cast<float>(static_cast<double>(now - lastTicks_) /
                                    static_cast<double>(SDL_GetPerformanceFrequency()));
            dt = std::clamp(dt, 0.0f, 0.1f);  // a stall (dragging the window) is not a leap
        }
        lastTicks_ = now;
    }

    // The icon's picture may come with the content packages a few frames in; give up after
    // ten seconds rather than ask every frame.
    constexpr int kIconFrames = 600;
    if (iconTries_ >= 0 && iconTries_ < kIconFrames) {
        iconTries_ = backend_->setIcon(engine::identity().icon) ? -1 : iconTries_ + 1;
    }
    events_.clear();
    backend_->pollEvents(events_);
    for (const InputEvent& e : events_) deliver(e);
    actions_.clear();
    bot_.actionsAt(frame_, actions_);
    std::vector<std::string> shots;
    for (const BotAction* a : actions_) {
        if (a->kind == BotAction::Kind::Input) deliver(a->event);
        if (a->kind == BotAction::Kind::Quit) quit_ = true;
        if (a->kind == BotAction::Kind::Screenshot) shots.push_back(a->path);
    }

    if (update_) update_(dt);
    engine::audio::AudioSystem::instance().update(dt);

    const bool last = quit_ || (lastFrame_ > 0 && frame_ >= lastFrame_);
    if (last && !options_.screenshot.empty()) shots.push_back(options_.screenshot);
    // A headless run draws only the frames it captures and the ones just before them; the
    // others are only laid out, which pointer hits rely on.
    backend_->beginFrame();
    list_.clear();
    if (!options_.headless || !shots.empty() || capturesNextFrame() || !layout_) {
        if (draw_) draw_(list_);
    } else {
        layout_();
    }
    // The window draws a frame only when it shows something new (see RedrawGate); a capture
    // always draws.
    if (!options_.headless && (backend_->takeStale() || !shots.empty())) redraw_.invalidate();
    const bool show = options_.headless
                          ? !shots.empty()
                          : redraw_.wants(list_, backend_->pixelScale()) || !shots.empty();
    if (!show && !options_.headless) {
        backend_->skipFrame();
        return !last;
    }
    if (show) backend_->submit(list_);
    // Texts whose glyphs are still being made were left out: the frame they arrive in draws.
    if (show && backend_->stats().textsWaiting > 0) redraw_.invalidate();
    for (const std::string& path : shots) {
        if (backend_->screenshot(path)) {
            engine::Log::infof("screenshot of frame {} written to {}", frame_, path);
        } else {
            screenshotFailed_ = true;
        }
    }
    backend_->endFrame();
    return !last;
}

bool AppHost::capturesNextFrame() {
    const int next = frame_ + 1;
    nextActions_.clear();
    bot_.actionsAt(next, nextActions_);
    bool ends = lastFrame_ > 0 && next >= lastFrame_;
    for (const BotAction* a : nextActions_) {
        if (a->kind == BotAction::Kind::Screenshot) return true;
        ends = ends || a->kind == BotAction::Kind::Quit;
    }
    return ends && !options_.screenshot.empty();
}

int AppHost::run() {
    while (frame()) {
    }
    return screenshotFailed_ ? 1 : 0;
}

}  // namespace cats::app
