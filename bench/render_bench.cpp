// A frame of the main screen stand-in (30 cats, a dozen texts, a dialog, a top tip, two running
// tweens). "Ui": built with the interface framework, a frame is Engine::step (tweens), layout and
// the canvases' draw list, then drawing. "List": the same picture written straight into a draw
// list, the peer that shows what the interface adds. Each on the offscreen software backend at
// the full 1080 x 1920 layout and at the 540 x 960 window size, and on the null backend (all but
// the pixels). Counters: mean and p99 frame time in ms against the 16.7 ms budget of 60 fps, and
// heap allocations per steady frame.
//
// "Sdl", "Window": the window's canvas (SDL renderer) with glyphs from one atlas per face and
// size, and the same with a texture per glyph as its peer; counters add the renderer's draw
// calls and texture switches per frame. On SDL's software renderer over an offscreen surface
// (needs no display), and in a real window when there is a display (xvfb-run works).
//
// "GlyphRaster": the glyphs of the main screen's captions (Latin and CJK; plain, bold, outline 3
// and both) made from scratch at one size, as a screen's first frame makes them. "FontCache":
// the cache's own rasteriser; "SdlTtf": SDL_ttf's glyph surfaces (what the cache drew before)
// with the same metrics lookups, its peer.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/FrameTimer.h"
#include "engine/core/Engine.h"
#include "engine/render/Backend.h"
#include "engine/render/Drawer.h"
#include "engine/render/SdlCanvas.h"
#include "engine/render/Text.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/DemoFrame.h"
#include "tests/support/UiDemo.h"

namespace {

using namespace engine::render;

template <class Frame>
void measure(benchmark::State& state, Backend& backend, Frame frame) {
    cats::bench::measureFrames(state, frame);
    state.counters["quads"] = backend.stats().quads;
    state.counters["glyphs"] = backend.stats().glyphs;
    if (backend.stats().drawCalls > 0) {
        state.counters["draw_calls"] = backend.stats().drawCalls;
        state.counters["texture_switches"] = backend.stats().textureSwitches;
    }
}

// The window's canvas on SDL's software renderer, drawing into an offscreen surface.
class SdlSurfaceBackend final : public Backend {
public:
    SdlSurfaceBackend(Size size, SdlCanvas::GlyphMode mode) : size_(size) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!renderer_) return;
        canvas_ = std::make_unique<SdlCanvas>(renderer_, TextureCache::instance());
        canvas_->setGlyphMode(mode);
        drawer_ = std::make_unique<Drawer>(*canvas_, FontCache::instance());
        canvas_->setLayoutSize(layoutWidth(), layoutHeight());
    }
    ~SdlSurfaceBackend() override {
        drawer_.reset();
        canvas_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    bool ok() const { return drawer_ != nullptr; }
    void beginFrame() override {
        stats_ = {};
        canvas_->clear(clearColor());
    }
    void submit(const DrawList& list) override {
        drawer_->draw(list, stats_);
        stats_.drawCalls = canvas_->counts().drawCalls;
        stats_.textureSwitches = canvas_->counts().textureSwitches;
    }
    void endFrame() override { SDL_RenderPresent(renderer_); }
    Size outputSize() const override { return size_; }
    bool screenshot(const std::string&) override { return false; }
    void pollEvents(std::vector<InputEvent>&) override {}

private:
    Size size_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    std::unique_ptr<Drawer> drawer_;
};

void runList(benchmark::State& state, Backend& backend) {
    cats::app::DemoFrame demo(30);
    DrawList list;
    measure(state, backend, [&] {
        demo.update(1.0f / 60.0f);
        backend.beginFrame();
        list.clear();
        demo.draw(list);
        backend.submit(list);
        backend.endFrame();
    });
}

void runUi(benchmark::State& state, Backend& backend) {
    engine::Engine engine;
    engine::ui::Screen::setResolution(backend.outputSize().w, backend.outputSize().h);
    cats::app::UiDemo demo(30);
    auto& ui = engine::ui::UiSystem::of(engine);
    DrawList list;
    measure(state, backend, [&] {
        engine.step(1.0f / 60.0f);
        backend.beginFrame();
        ui.buildDrawList(list);
        backend.submit(list);
        backend.endFrame();
    });
}

void BM_MainFrameUi_Software1080x1920(benchmark::State& state) {
    SoftwareBackend backend(Size{1080, 1920});
    runUi(state, backend);
}
BENCHMARK(BM_MainFrameUi_Software1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameUi_Software540x960(benchmark::State& state) {
    SoftwareBackend backend(Size{540, 960});
    runUi(state, backend);
}
BENCHMARK(BM_MainFrameUi_Software540x960)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameUi_Null(benchmark::State& state) {
    NullBackend backend;
    runUi(state, backend);
}
BENCHMARK(BM_MainFrameUi_Null)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MainFrameList_Software1080x1920(benchmark::State& state) {
    SoftwareBackend backend(Size{1080, 1920});
    runList(state, backend);
}
BENCHMARK(BM_MainFrameList_Software1080x1920)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameList_Software540x960(benchmark::State& state) {
    SoftwareBackend backend(Size{540, 960});
    runList(state, backend);
}
BENCHMARK(BM_MainFrameList_Software540x960)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MainFrameList_Null(benchmark::State& state) {
    NullBackend backend;
    runList(state, backend);
}
BENCHMARK(BM_MainFrameList_Null)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_MainFrameUi_SdlSoftware540x960(benchmark::State& state) {
    SdlSurfaceBackend backend(Size{540, 960}, static_cast<SdlCanvas::GlyphMode>(state.range(0)));
    if (!backend.ok()) return state.SkipWithError("no SDL software renderer");
    runUi(state, backend);
}
// Glyph mode 2: a texture per glyph (the peer); 1: copied from the atlas (this renderer's
// default); 0: batched from the atlas (a GPU's default).
BENCHMARK(BM_MainFrameUi_SdlSoftware540x960)
    ->ArgName("glyphs")
    ->Arg(2)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_MainFrameUi_Window540x960(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return state.SkipWithError("no display (run under xvfb-run)");
    WindowBackend backend(WindowBackend::Options{
        .size = {540, 960}, .vsync = false, .glyphAtlas = state.range(0) != 0});
    if (!backend.ok()) return state.SkipWithError("no window could be opened");
    runUi(state, backend);
}
BENCHMARK(BM_MainFrameUi_Window540x960)
    ->ArgName("atlas")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

constexpr std::u32string_view kCaptionGlyphs =
    U"SignWorshpLuckyTmeProsBuyNw0123456789签到膜拜幸运转盘时光道具购买猫咪金币";
struct GlyphStyle {
    int outline;
    bool bold;
};
constexpr GlyphStyle kGlyphStyles[] = {{0, false}, {0, true}, {3, false}, {3, true}};

void BM_GlyphRaster_FontCache(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::unique_ptr<FontCache> fonts;
    size_t glyphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fonts = std::make_unique<FontCache>();
        // Open every file first, as a running game has: only the glyphs are timed.
        if (!fonts->available()) break;
        for (const GlyphStyle& st : kGlyphStyles)
            for (char32_t cp : {U'x', U'♔'}) (void)fonts->glyph(cp, size + 1, st.outline, st.bold);
        state.ResumeTiming();
        for (const GlyphStyle& st : kGlyphStyles)
            for (char32_t cp : kCaptionGlyphs)
                benchmark::DoNotOptimize(fonts->glyph(cp, size, st.outline, st.bold));
        glyphs += std::size(kGlyphStyles) * kCaptionGlyphs.size();
    }
    if (!fonts || !fonts->available()) return state.SkipWithError("no font");
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphRaster_FontCache)->Arg(21)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_GlyphRaster_SdlTtf(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    if (!TTF_WasInit() && TTF_Init() != 0) return state.SkipWithError("no SDL_ttf");
    const std::string& path = FontCache::fontPaths().front();
    TTF_Font* fonts[std::size(kGlyphStyles)] = {};
    size_t glyphs = 0;
    auto close = [&] {
        for (TTF_Font*& f : fonts) TTF_CloseFont(f), f = nullptr;
    };
    for (auto _ : state) {
        state.PauseTiming();
        close();  // fresh fonts: SDL_ttf keeps glyphs it has made
        for (size_t i = 0; i < std::size(kGlyphStyles); ++i) {
            fonts[i] = TTF_OpenFont(path.c_str(), size);
            if (!fonts[i]) break;
            if (kGlyphStyles[i].bold) TTF_SetFontStyle(fonts[i], TTF_STYLE_BOLD);
            if (kGlyphStyles[i].outline) TTF_SetFontOutline(fonts[i], kGlyphStyles[i].outline);
        }
        if (!fonts[std::size(kGlyphStyles) - 1]) break;
        state.ResumeTiming();
        for (TTF_Font* f : fonts)
            for (char32_t cp : kCaptionGlyphs) {
                int minx, maxx, miny, maxy, advance;
                TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &advance);
                SDL_Surface* s = TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255});
                SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
                benchmark::DoNotOptimize(c);
                SDL_FreeSurface(c);
                SDL_FreeSurface(s);
            }
        glyphs += std::size(kGlyphStyles) * kCaptionGlyphs.size();
    }
    const bool opened = fonts[std::size(kGlyphStyles) - 1] != nullptr;
    close();
    if (!opened) return state.SkipWithError("no font");
    state.counters["glyphs/s"] = benchmark::Counter(double(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphRaster_SdlTtf)->Arg(21)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
