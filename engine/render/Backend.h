// Backends turn a DrawList into pixels and the platform's input into layout-space events.
//
//   WindowBackend    SDL2 window with a hardware renderer (vsync), 540 x 960 by default,
//                    resizable; the layout is scaled to fit and letterboxed.
//   SoftwareBackend  the same drawing into an offscreen SDL surface; PNG screenshots; needs no
//                    display, so headless runs and tests use it.
//   NullBackend      draws nothing; for headless runs that want no pixels.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/identity/Identity.h"
#include "engine/render/DrawList.h"
#include "engine/render/Types.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine::render {

struct InputEvent {
    // Pause: the application went to the background (down true: focus lost or minimised) or
    // came back (down false); sent once per change. TextInput: committed text (typed, or picked
    // in the input method); TextEditing: the input method's composition so far ("" when it ends).
    enum class Type : uint8_t {
        PointerDown,
        PointerMove,
        PointerUp,
        Quit,
        Key,
        Resize,
        Pause,
        TextInput,
        TextEditing
    };
    Type type = Type::PointerMove;
    Point pos;          // layout space (pointer events)
    int pointerId = 0;  // 0 = mouse, touches from 1
    int key = 0;        // SDL key code (Key)
    bool down = false;  // Key: pressed (true) or released; Pause: paused (true) or back
    int mods = 0;       // Key: SDL modifier bits (KMOD_SHIFT, KMOD_CTRL ...)
    std::string text;   // TextInput, TextEditing: UTF-8
    Size size;          // Resize: the new output size in pixels
};

// What the last submitted frames drew; for tests and the frame budget.
struct FrameStats {
    int quads = 0;
    int glyphs = 0;
    int texts = 0;
    // Texts not drawn because their glyphs were still being rasterised (asynchronous fonts).
    int textsWaiting = 0;
    // The window's renderer only: its draw calls and the texture changes between them.
    int drawCalls = 0;
    int textureSwitches = 0;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual void beginFrame() = 0;
    virtual void submit(const DrawList& list) = 0;
    virtual void endFrame() = 0;

    // Pixels of the output (window drawable or offscreen surface).
    virtual Size outputSize() const = 0;
    // Writes the last finished frame as a PNG; false (logged) when this backend has no pixels or
    // the file cannot be written.
    virtual bool screenshot(const std::string& pngPath) = 0;
    // Appends the events since the last call.
    virtual void pollEvents(std::vector<InputEvent>& out) = 0;
    // In place of submit() and endFrame() for a frame that shows nothing new: what is on the
    // output stays, and a window waits out the frame's time as presenting would have.
    virtual void skipFrame() {}
    // True once after the output lost its picture (a window uncovered or resized): the next
    // frame must be drawn even if it shows nothing new.
    virtual bool takeStale() { return false; }
    // Shows a picture of the content as the window's icon. False while the picture cannot be
    // read yet (the content may arrive later); true once done, or where there is no window.
    virtual bool setIcon(std::string_view /*picture*/) { return true; }

    // The layout space shown on the output, 1080 x 1920 unless the canvas scaler says otherwise.
    void setLayoutSize(float w, float h) {
        layoutW_ = w;
        layoutH_ = h;
        layoutChanged();
    }
    float layoutWidth() const { return layoutW_; }
    float layoutHeight() const { return layoutH_; }
    void setClearColor(Rgba c) { clear_ = c; }
    Rgba clearColor() const { return clear_; }
    const FrameStats& stats() const { return stats_; }

    // Output pixels per layout unit, as the layout is fitted into the output.
    float pixelScale() const;

protected:
    virtual void layoutChanged() {}
    // Tells the picture cache the frame's pixel scale, so pictures are made at the size drawn.
    void publishPixelScale() const;
    FrameStats stats_;

private:
    float layoutW_ = kLayoutWidth;
    float layoutH_ = kLayoutHeight;
    Rgba clear_{0, 0, 0, 255};
};

class Canvas;
class Drawer;
class SdlCanvas;
class SoftCanvas;

class NullBackend final : public Backend {
public:
    explicit NullBackend(Size size = {1080, 1920}) : size_(size) {}
    void beginFrame() override { stats_ = {}; }
    void submit(const DrawList& list) override;
    void endFrame() override {}
    Size outputSize() const override { return size_; }
    bool screenshot(const std::string& pngPath) override;
    void pollEvents(std::vector<InputEvent>&) override {}

private:
    Size size_;
};

// Draws offscreen with our own rasteriser into a 32-bit ARGB surface of `size` (the layout size
// by default); a different size shows the layout scaled to fit and centred.
class SoftwareBackend final : public Backend {
public:
    explicit SoftwareBackend(Size size = {1080, 1920});
    ~SoftwareBackend() override;
    bool ok() const { return surface_ != nullptr; }

    void beginFrame() override;
    void submit(const DrawList& list) override;
    void endFrame() override {}
    Size outputSize() const override { return size_; }
    bool screenshot(const std::string& pngPath) override;
    void pollEvents(std::vector<InputEvent>&) override {}

    // The frame's pixels; valid after endFrame().
    SDL_Surface* surface() const {
        settle();
        return surface_;
    }
    Rgba pixel(int x, int y) const;

protected:
    void layoutChanged() override;

private:
    // The canvas puts a frame's clear off until its first drawing; pixels read before that
    // still see it.
    void settle() const;

    Size size_;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<SoftCanvas> canvas_;
    std::unique_ptr<Drawer> drawer_;
};

class WindowBackend final : public Backend {
public:
    struct Options {
        std::string title = identity().title;
        Size size{540, 960};
        bool vsync = true;
        bool softwareRenderer = false;  // SDL's own renderer even where there is a GPU
        bool glyphAtlas = true;         // off: a texture per glyph (for comparisons)
    };
    WindowBackend();
    explicit WindowBackend(const Options& options);
    ~WindowBackend() override;
    // False when no window could be opened (no display); the reason is logged.
    bool ok() const { return renderer_ != nullptr; }

    void beginFrame() override;
    void submit(const DrawList& list) override;
    void endFrame() override;
    Size outputSize() const override;
    bool screenshot(const std::string& pngPath) override;
    void pollEvents(std::vector<InputEvent>& out) override;
    bool setIcon(std::string_view picture) override;
    void skipFrame() override;
    bool takeStale() override;

    // Window coordinates to layout space, through the letterbox.
    Point toLayout(float windowX, float windowY) const;
    uint32_t windowId() const;

protected:
    void layoutChanged() override;

private:
    // Either one pauses the application; both must clear before it goes on.
    void background(bool* flag, bool on, std::vector<InputEvent>& out);
    bool unfocused_ = false;
    bool minimized_ = false;
    bool stale_ = false;
    bool vsync_ = true;
    uint64_t frameEnd_ = 0;  // performance counter at the last present or skipped frame
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    std::unique_ptr<Drawer> drawer_;
};

// Creates the backend for a run: a window, or offscreen when headless (software when pixels are
// wanted, null otherwise), of `size` pixels when it is given. Returns null only when a window was
// asked for and none can be opened.
std::unique_ptr<Backend> makeBackend(bool headless, bool wantPixels, Size size = {});

}  // namespace engine::render
