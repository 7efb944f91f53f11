// The interface of one Engine: the live canvases in drawing order, the layout pass, the draw
// pass that fills a DrawList, the raycast, and the event system. Reached as an engine service:
// UiSystem::of(engine) or UiSystem::instance().
//
// The app calls buildDrawList once per frame (after Engine::step) and feeds pointer input to
// events(). Layout runs at the start of buildDrawList and of every pointer event, so objects made
// since the last frame are hit where they will be drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/ui/LayoutMath.h"

namespace engine {
class Engine;
class GameObject;
class Transform;
}  // namespace engine

namespace engine::render {
class TextureCache;
struct InputEvent;
}  // namespace engine::render

namespace engine::ui {

class Canvas;
class EventSystem;
class Graphic;

struct RaycastResult {
    GameObject* gameObject = nullptr;  // the graphic's object
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the canvas it draws in
};

class UiSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem& of(Engine& engine);
    static UiSystem& instance();

    Engine& engine() const { return engine_; }
    EventSystem& events() { return *events_; }

    void registerCanvas(Canvas* canvas);
    void unregisterCanvas(Canvas* canvas);
    uint64_t nextCanvasSequence() { return ++canvasSequence_; }
    // Screen canvases that draw as their own entry, bottom first.
    const std::vector<Canvas*>& sortedCanvases();
    // Every enabled canvas, world-space ones included, in no particular order.
    const std::vector<Canvas*>& canvases() const { return canvases_; }

    // Rect layout of every canvas tree (scalers, layout groups, list views, rects).
    void layout();
    // The same for one root canvas; a root canvas lays itself out when enabled, so a template
    // instantiated between frames already sits where it will be drawn.
    void layoutCanvas(Canvas& canvas);
    // layout(), the world pass, and then every screen canvas, bottom first, into `list` (cleared
    // first).
    void buildDrawList(render::DrawList& list);
    // What the world's cameras draw below the screen canvases, given the layout size; the
    // world's drawing service sets it.
    using WorldPass = std::function<void(render::DrawList&, Point)>;
    void setWorldPass(WorldPass pass) { worldPass_ = std::move(pass); }
    // A world-space canvas's tree, nested canvases inline, in its own (world) coordinates.
    void drawWorldCanvas(Canvas& canvas, render::DrawList& list);
    void setTextureCache(render::TextureCache* cache) { textures_ = cache; }

    // Pointer events from a backend or a bot script go to the event system; others are ignored.
    void handleInput(const render::InputEvent& e);

    // Raycast targets under a layout-space point, topmost first.
    void raycastAll(Point p, std::vector<RaycastResult>& out);
    RaycastResult raycast(Point p);

    // Screen pixels per layout unit of the first root canvas.
    float scaleFactor();
    // Layout size of the first root canvas (the reference size when there is none).
    Point layoutSize();

private:
    void layoutTree(Transform& t, const Rect& rect);
    // chainActive: whether every parent of `go` is active (worked out at the top object).
    void drawTree(GameObject& go, Canvas& canvas, float alpha, render::DrawList& list, bool top,
                  bool inlineNested = false, bool chainActive = true);
    // What the raycast carries from an object to its children: the pointer in the object's
    // parent's space, the parent's lossy scale (unless it has none), and whether every parent is
    // active. The top object works them out itself.
    struct HitWalk {
        Vec3 inParent{};
        Vec3 parentScale{1, 1, 1};
        bool rooted = true;
        bool chainActive = true;
    };
    void collectHits(GameObject& go, Canvas& canvas, Point p, std::vector<RaycastResult>& hits,
                     bool top, HitWalk walk);
    // Hands each canvas's hits (in drawing order) to `visit`, the top canvas first, until it
    // returns true.
    template <typename Visit>
    void visitHits(Point p, Visit&& visit);

    Engine& engine_;
    std::unique_ptr<EventSystem> events_;
    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> sorted_;
    std::vector<Canvas*> layoutOrder_;
    std::vector<RaycastResult> scratch_;
    bool sortDirty_ = true;
    uint64_t canvasSequence_ = 0;
    render::TextureCache* textures_ = nullptr;
    WorldPass worldPass_;
};

}  // namespace engine::ui
