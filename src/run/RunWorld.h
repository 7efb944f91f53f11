// The world of a run drawn below the interface, shared by the map panel and the challenge: the
// grid with its road and overlay layers, the running cat with its model, the backdrop, the place
// of the decorations and the run camera. It mirrors a MapRun: its laid layers, the overlay's
// changes, the cat's place and heading, the jump and landing animations and the camera tilt.
#pragma once

#include <cstdint>

#include "engine/core/Handle.h"
#include "engine/tilemap/Collider.h"
#include "engine/ui/Forward.h"
#include "src/run/MapRun.h"

namespace engine {
class GameObject;
namespace tilemap {
class TileLayer;
class Camera;
class CameraFollow;
}  // namespace tilemap
namespace ui {
class SkeletonAnimation;
}  // namespace ui
}  // namespace engine

// On the running cat: a pearl or arrow it starts touching on the overlay layer leaves the run
// it belongs to (which counts a pearl where the run keeps them).
class RunCat : public engine::Behaviour, public engine::tilemap::ContactHandler {
public:
    engine::tilemap::TileLayer* m_GemTilemap = nullptr;
    MapRun* run_ = nullptr;
    void onContactBegin(const engine::tilemap::Contact& c) override;
};

class RunWorld {
public:
    static constexpr float kViewHalfHeight = 5.0f;  // world units above and below the camera
    static constexpr float kLookAhead = 2.2f;       // the camera runs this far ahead of the cat

    // A picture of the world under `parent`, w x h world units, that takes no taps.
    static engine::ui::Image* worldImage(const char* name, engine::Transform* parent, float w,
                                         float h);

    engine::GameObject *world_ = nullptr, *m_MapPanelObj = nullptr, *m_RunCat = nullptr,
                       *m_RunCatPos = nullptr, *m_Bg = nullptr, *m_DecoratePos = nullptr,
                       *m_CameraObj = nullptr;
    engine::tilemap::TileLayer *m_Tilemap = nullptr, *m_GemTilemap = nullptr;
    engine::tilemap::Camera* m_Camera = nullptr;
    engine::tilemap::CameraFollow* follow_ = nullptr;
    engine::ui::SkeletonAnimation* m_Model = nullptr;
    engine::ui::Image* bgImage_ = nullptr;

    void Build(const char* name);
    // Destroys the world, unless the engine's teardown took it first.
    void Destroy();
    void Show(bool on);
    bool isShown() const;

    // Draws the laid `run` for the cat level `catId`: the layers at the run's scale, the
    // backdrop of background `background`, the cat and the camera behind it.
    void drawRun(MapRun& run, int32_t catId, int32_t background);
    // After a frame of `run`: the cat, the camera's tilt and the animations of its events.
    void Frame(const MapRun& run);
    void syncCat(const MapRun& run);
    void Die();
    // The layers cleared and the cat's model back to running upright.
    void Clear(MapRun& run);

private:
    engine::Handle<engine::GameObject> root_;  // m_World, watched: the world is a root object
};
