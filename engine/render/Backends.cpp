/*
 * Three ways to consume a DrawList: count its commands, rasterise it into an offscreen surface, or
 * draw it through an SDL renderer in a window. A frame starts with beginFrame(), which resets the
 * stats and, where there are pixels, publishes the pixel scale; submit() then hands the list to a
 * Drawer working on the backend's canvas, and endFrame() presents it in a window. Failed
 * construction leaves the canvas and drawer null, so the methods test for them, and makeBackend()
 * asks ok() before handing a backend out. Window input takes the opposite path, from SDL events
 * through the canvas's letterbox into layout space.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/render/Backend.h"
#include "engine/render/Drawer.h"
#include "engine/render/SdlCanvas.h"
#include "engine/render/SoftCanvas.h"
#include "engine/render/TextureCache.h"

namespace engine::render {

// The smaller ratio wins so the whole layout fits: 1080 x 1920 shown on 1080 x 1080 gives min(1,
// 0.5625) = 0.5625. An empty output or layout gives 1, which avoids a division by zero and a scale
// of zero.
float Backend::pixelScale() const {
    const Size out = outputSize();
    if (out.w <= 0 || out.h <= 0 || layoutW_ <= 0 || layoutH_ <= 0) return 1.0f;
    return std::min(static_cast<float>(out.w) / layoutW_, static_cast<float>(out.h) / layoutH_);
}

// Called from beginFrame() of the backends with pixels, so a resized output or a changed layout
// reaches the cache before the frame's pictures are looked up.
void Backend::publishPixelScale() const {
    TextureCache::instance().setPixelScale(pixelScale());
}

// ---- Null ---------------------------------------------------------------------------------------

void NullBackend::submit(const DrawList& list) {
    // Clip commands are not counted, and nothing is laid out, so the glyph count stays 0. Counts
    // add up over several submits until beginFrame() resets them.
    for (const DrawList::Command& c : list.commands()) {
        if (c.kind == DrawList::Kind::Quad) ++stats_.quads;
        if (c.kind == DrawList::Kind::Text) ++stats_.texts;
    }
}

bool NullBackend::screenshot(const std::string& pngPath) {
    Log::errorf("render: no pixels to write to \"{}\" (running without a picture)", pngPath);
    return false;
}

// ---- Software -----------------------------------------------------------------------------------

namespace {

// A null surface fails without a log line here; a failed write is logged with SDL_image's reason.
bool savePng(SDL_Surface* s, const std::string& path) {
    if (!s) return false;
    if (IMG_SavePNG(s, path.c_str()) != 0) {
        Log::errorf("render: cannot write \"{}\": {}", path, IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace

SoftwareBackend::SoftwareBackend(Size size) : size_(size) {
    // ARGB8888 keeps the PNG writer and SDL's own blits on their fast paths.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        Log::errorf("render: no offscreen surface {}x{}: {}", size.w, size.h, SDL_GetError());
        return;
    }
    // The drawer refers to the canvas and the canvas to the surface, so they are built in this
    // order. An early return above leaves both null.
    canvas_ = std::make_unique<SoftCanvas>(surface_, TextureCache::instance());
    drawer_ = std::make_unique<Drawer>(*canvas_, FontCache::instance());
    // The canvas has just been created and must be told the layout size; the call does nothing
    // while there is no canvas.
    layoutChanged();
}

SoftwareBackend::~SoftwareBackend() {
    // Reverse order of construction. Left to the members' own destructors, the drawer and canvas
    // would outlive the surface freed below.
    drawer_.reset();
    canvas_.reset();
    if (surface_) SDL_FreeSurface(surface_);
}

void SoftwareBackend::layoutChanged() {
    if (canvas_) canvas_->setLayoutSize(layoutWidth(), layoutHeight());
}

void SoftwareBackend::beginFrame() {
    stats_ = {};
    publishPixelScale();
    // Only noted: a frame that is never drawn or read (most of a headless run) costs no pixels.
    if (canvas_) canvas_->clear(clearColor());
}

// Const so that surface() and pixel() can call it: the canvas changes, not the pointer to it.
void SoftwareBackend::settle() const {
    if (canvas_) canvas_->finish();
}

void SoftwareBackend::submit(const DrawList& list) {
    if (drawer_) drawer_->draw(list, stats_);
}

bool SoftwareBackend::screenshot(const std::string& pngPath) {
    settle();
    return savePng(surface_, pngPath);
}

// Coordinates are output pixels, not layout units; a point outside the surface, or a missing
// surface, reads as kTransparent.
Rgba SoftwareBackend::pixel(int x, int y) const {
    settle();
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return kTransparent;
    // The pitch counts bytes and may include padding after the row, so the row is found in bytes
    // and only then indexed as 32-bit pixels.
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    Rgba c;
    SDL_GetRGBA(reinterpret_cast<const uint32_t*>(row)[x], surface_->format, &c.r, &c.g, &c.b,
                &c.a);
    return c;
}

// ---- Window -------------------------------------------------------------------------------------

WindowBackend::WindowBackend() : WindowBackend(Options{}) {}

// Each failure returns early with renderer_ still null, which is what ok() reports; the destructor
// releases whatever had been created by then.
WindowBackend::WindowBackend(const Options& o) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::errorf("render: no display: {}", SDL_GetError());
        return;
    }
    // SDL reads this hint when a texture is created, so it has to be set before the canvas or the
    // cache makes any. "1" selects linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               o.size.w, o.size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        Log::errorf("render: cannot open a window: {}", SDL_GetError());
        return;
    }
    vsync_ = o.vsync;
    const Uint32 flags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!o.softwareRenderer) renderer_ = SDL_CreateRenderer(window_, -1, flags);
    // Logged before the second attempt, as SDL_GetError() holds only the latest error.
    if (!renderer_ && !o.softwareRenderer) {
        Log::warningf("render: no hardware renderer ({}), drawing in software", SDL_GetError());
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        Log::errorf("render: no renderer for the window: {}", SDL_GetError());
        return;
    }
    canvas_ = std::make_unique<SdlCanvas>(renderer_, TextureCache::instance());
    if (!o.glyphAtlas) canvas_->setGlyphMode(SdlCanvas::GlyphMode::PerGlyph);
    drawer_ = std::make_unique<Drawer>(*canvas_, FontCache::instance());
    layoutChanged();
}

// False means try again later. No window or an empty name counts as done, so a caller that repeats
// until true will stop.
bool WindowBackend::setIcon(std::string_view picture) {
    if (!window_ || picture.empty()) return true;
    std::vector<uint8_t> bytes;
    // The bytes themselves are not used; the read only tells whether the picture has arrived,
    // before the cache is asked for it.
    if (!defaultAssetSource().read(picture, bytes)) return false;
    constexpr int kIconPixels = 128;
    const Image* icon = TextureCache::instance().image(picture, kIconPixels, kIconPixels);
    // A placeholder leaves the icon as it was, yet the result is still true, so no retry follows.
    // The surface comes from the cache and is not freed here.
    if (SDL_Surface* s = icon->placeholder ? nullptr : TextureCache::instance().surface(icon->id))
        SDL_SetWindowIcon(window_, s);
    return true;
}

WindowBackend::~WindowBackend() {
    // The canvas draws through the renderer and the renderer belongs to the window, so they go in
    // that order.
    drawer_.reset();
    canvas_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void WindowBackend::layoutChanged() {
    if (canvas_) canvas_->setLayoutSize(layoutWidth(), layoutHeight());
}

void WindowBackend::beginFrame() {
    stats_ = {};
    publishPixelScale();
    // Fitted to the output now, not at the clear: input of a skipped frame maps through it too.
    layoutChanged();
}

// Because the clear happens on each call, a window frame is meant to be a single submit(): a
// second list would start from the clear colour again.
void WindowBackend::submit(const DrawList& list) {
    if (!drawer_) return;
    // Cleared here rather than in beginFrame(): a skipped frame leaves the renderer untouched.
    canvas_->clear(clearColor());
    drawer_->draw(list, stats_);
    // Read after drawing and assigned, not added, unlike counts that grow during a frame.
    stats_.drawCalls = canvas_->counts().drawCalls;
    stats_.textureSwitches = canvas_->counts().textureSwitches;
}

void WindowBackend::endFrame() {
    if (renderer_) SDL_RenderPresent(renderer_);
    // Taken after the present returns, so with vsync it marks the end of the wait and skipFrame()
    // can measure one display period from it.
    frameEnd_ = SDL_GetPerformanceCounter();
}

void WindowBackend::skipFrame() {
    // Presenting would have waited for the display; without that wait the loop would spin.
    const uint64_t freq = SDL_GetPerformanceFrequency();
    // Used when the display mode cannot be read or reports no refresh rate; it also keeps the
    // divisor below from being zero.
    int hz = 60;
    SDL_DisplayMode mode;
    if (window_ && SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        hz = mode.refresh_rate;
    const uint64_t due = frameEnd_ + freq / static_cast<uint64_t>(hz);
    const uint64_t now = SDL_GetPerformanceCounter();
    // With 1,000,000 ticks a second at 60 Hz a period is 16,666 ticks; if 6,666 have passed,
    // 10,000 remain and the delay is 10 ms. Before the first present there is nothing to measure
    // from, so no wait.
    if (vsync_ && frameEnd_ != 0 && now < due)
        SDL_Delay(static_cast<Uint32>((due - now) * 1000 / freq));
    // A frame on time counts from its due moment, so rounding of the delay does not add up over
    // many skips. A late one counts from now, so the next frames do not rush to catch up.
    frameEnd_ = std::max(due, now);
}

// Reading clears the mark, so a caller that takes it must draw. pollEvents() sets it, hence
// polling comes before asking.
bool WindowBackend::takeStale() {
    const bool was = stale_;
    stale_ = false;
    return was;
}

// In drawable pixels, which can exceed the window's size in points. Without a renderer the default
// Size is returned.
Size WindowBackend::outputSize() const {
    Size s;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &s.w, &s.h);
    return s;
}

bool WindowBackend::screenshot(const std::string& pngPath) {
    // Reads the frame being drawn: call after submit() and before endFrame().
    if (!renderer_) return false;
    if (canvas_) canvas_->finish();
    const Size s = outputSize();
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, s.w, s.h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!shot) return false;
    // The whole output in pixels, letterbox included: no scale, no clip while reading.
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_Rect clip;
    SDL_RenderGetClipRect(renderer_, &clip);
    // Kept apart from the rect, because without a clip SDL reports an empty rect, and setting that
    // again would clip everything away.
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderSetScale(renderer_, 1, 1);
    SDL_RenderSetClipRect(renderer_, nullptr);
    // The file is written only if the read succeeded; either failure still goes through the
    // restoring and freeing below.
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels,
                                         shot->pitch) == 0 &&
                    savePng(shot, pngPath);
    // Scale before clip: SDL converts clip rects by the current scale, and this one was read under
    // the old scale.
    SDL_RenderSetScale(renderer_, sx, sy);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    SDL_FreeSurface(shot);
    return ok;
}

Point WindowBackend::toLayout(float windowX, float windowY) const {
    if (!window_ || !canvas_) return {windowX, windowY};
    // Window coordinates are points; the output may have more pixels (high-density screens).
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const Size out = outputSize();
    // A 540 point wide window with 1080 output pixels gives 2, so x = 270 becomes pixel 540 before
    // the canvas undoes the letterbox. A window of zero size falls back to 1.
    const float kx = ww > 0 ? float(out.w) / float(ww) : 1.0f;
    const float ky = wh > 0 ? float(out.h) / float(wh) : 1.0f;
    return canvas_->toLayout({windowX * kx, windowY * ky});
}

// SDL numbers windows from 1, so 0 matches none.
uint32_t WindowBackend::windowId() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

// Empties SDL's queue, appending to `out` in arrival order without clearing it. Events with no
// case here are consumed and dropped.
void WindowBackend::pollEvents(std::vector<InputEvent>& out) {
    if (!window_) return;
    int winW = 0, winH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // A fresh event each time, so text, key or position of one never shows up in the next.
        InputEvent ev;
        switch (e.type) {
            case SDL_QUIT:
                ev.type = InputEvent::Type::Quit;
                out.push_back(ev);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches arrive as finger events; the mouse copies SDL makes of them are skipped.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown
                                                        : InputEvent::Type::PointerUp;
                ev.pos = toLayout(float(e.button.x), float(e.button.y));
                out.push_back(ev);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                ev.type = InputEvent::Type::PointerMove;
                ev.pos = toLayout(float(e.motion.x), float(e.motion.y));
                out.push_back(ev);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                          : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                                   : InputEvent::Type::PointerMove;
                // Finger positions are fractions of the window, so they are scaled to window
                // coordinates first: 0.5 in a 540 wide window is 270. From there they follow the
                // mouse's path.
                ev.pos = toLayout(e.tfinger.x * float(winW), e.tfinger.y * float(winH));
                // The low 16 bits plus one give 1 to 65536, so a finger never takes the mouse's 0;
                // finger id 0x10002 becomes 3.
                ev.pointerId = 1 + static_cast<int>(e.tfinger.fingerId & 0xFFFF);
                out.push_back(ev);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = InputEvent::Type::Key;
                ev.key = e.key.keysym.sym;
                // SDL repeats key-down while a key is held, and the repeats are passed on as
                // further presses.
                ev.down = e.type == SDL_KEYDOWN;
                ev.mods = e.key.keysym.mod;
                out.push_back(ev);
                break;
            case SDL_TEXTINPUT:
                ev.type = InputEvent::Type::TextInput;
                ev.text = e.text.text;
                out.push_back(ev);
                break;
            case SDL_TEXTEDITING:
                ev.type = InputEvent::Type::TextEditing;
                ev.text = e.edit.text;
                out.push_back(ev);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.windowID != windowId()) break;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                        stale_ = true;
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        stale_ = true;
                        ev.type = InputEvent::Type::Resize;
                        ev.size = {e.window.data1, e.window.data2};
                        out.push_back(ev);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        background(&unfocused_, true, out);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        background(&unfocused_, false, out);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        background(&minimized_, true, out);
                        break;
                    // A minimised window can come back maximised, so both events clear the flag.
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        background(&minimized_, false, out);
                        break;
                    default:
                        break;
                }
                break;
            // Phones send these instead of window events.
            case SDL_APP_WILLENTERBACKGROUND:
                // Shares the flag with minimising; if a platform reports both, background() still
                // sends one Pause.
                background(&minimized_, true, out);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                background(&minimized_, false, out);
                break;
            default:
                break;
        }
    }
}

// `flag` must point to unfocused_ or minimized_. Example: focus lost sends Pause with down true;
// minimised and then restored send nothing, as the focus is still away; focus gained sends down
// false.
void WindowBackend::background(bool* flag, bool on, std::vector<InputEvent>& out) {
    // Has to be computed before the flag is written, or no change would ever be seen.
    const bool before = unfocused_ || minimized_;
    *flag = on;
    const bool now = unfocused_ || minimized_;
    if (now == before) return;
    InputEvent ev;
    ev.type = InputEvent::Type::Pause;
    ev.down = now;
    out.push_back(ev);
}

// ---- Choosing one -------------------------------------------------------------------------------

std::unique_ptr<Backend> makeBackend(bool headless, bool wantPixels, Size size) {
    // Both sides must be positive; otherwise the size is ignored and the default for the chosen
    // backend applies.
    const bool sized = size.w > 0 && size.h > 0;
    if (headless) {
        const Size out = sized ? size : Size{1080, 1920};
        if (!wantPixels) return std::make_unique<NullBackend>(out);
        auto sw = std::make_unique<SoftwareBackend>(out);
        if (sw->ok()) return sw;
        // Without a surface the run continues with no pixels, so a headless call never returns
        // null; screenshot() then reports failure.
        return std::make_unique<NullBackend>(out);
    }
    WindowBackend::Options options;
    if (sized) options.size = size;
    auto w = std::make_unique<WindowBackend>(options);
    if (!w->ok()) return nullptr;
    return w;
}

}  // namespace engine::render
