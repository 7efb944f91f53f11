// The world drawing of one Engine: its cameras and tile layers, drawn under the interface's
// screen canvases. Reached as an engine service, World::of(engine); made with the first camera or
// layer, it asks the UiSystem to call draw() at the start of every draw list.
//
// Per camera, lowest depth first: its clear colour, then its tile layers and world-space canvases
// (ui::Canvas::setWorldSpace) by sorting order; at equal order tile layers come first, each kind
// in the order it was enabled.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/tilemap/Camera.h"

namespace engine {
class Engine;
}
namespace engine::ui {
class Canvas;
class UiSystem;
}  // namespace engine::ui

namespace engine::tilemap {

class TileLayer;

class World {
public:
    explicit World(Engine& engine);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& of(Engine& engine);

    void addCamera(Camera* c);
    void removeCamera(Camera* c);
    void addLayer(TileLayer* l);
    void removeLayer(TileLayer* l);
    uint64_t nextSequence() { return ++sequence_; }

    // Enabled cameras, lowest depth first.
    const std::vector<Camera*>& sortedCameras();
    // The camera of highest depth, or null.
    Camera* topCamera();

    // Appends every camera's drawing to `list`, for a layout space of `layoutSize`.
    void draw(render::DrawList& list, render::Point layoutSize);
    // One camera's drawing (used by draw; public for tests and tools).
    void drawCamera(const Camera& camera, render::DrawList& list, render::Point layoutSize);

    // Tiles drawn by the last draw(), for tests and the frame budget.
    int tilesDrawn() const { return tilesDrawn_; }

private:
    struct Item {
        int order;
        int kind;  // 0 tile layer, 1 canvas
        uint64_t sequence;
        void* ptr;
    };
    void drawLayer(const TileLayer& layer, const CameraView& view, render::Point layoutSize,
                   render::DrawList& list);
    void drawCanvas(ui::Canvas& canvas, const CameraView& view, render::DrawList& list);

    Engine& engine_;
    ui::UiSystem& ui_;
    std::vector<Camera*> cameras_;
    std::vector<Camera*> sorted_;
    std::vector<TileLayer*> layers_;
    std::vector<Item> items_;
    uint64_t sequence_ = 0;
    int tilesDrawn_ = 0;
};

}  // namespace engine::tilemap
