/*
 * Builds a fresh CameraView from the transform for each conversion, so both directions share one
 * mapping, and keeps the World's camera list in step with enabling.
 */
#include "engine/tilemap/Camera.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/tilemap/World.h"

namespace engine::tilemap {

void Camera::setOrthographicSize(float s) {
    // The negated test also refuses NaN; size_ must stay positive because view() divides by it.
    if (!(s > 0)) {
        Log::error("Camera: orthographic size must be positive");
        return;
    }
    size_ = s;
}

CameraView Camera::view(render::Point layoutSize) const {
    CameraView v;
    const Transform& t = transform();
    v.center = t.position().xy();
    const float r = -t.rotationZ() * kDegToRad;
    v.cos = std::cos(r);
    v.sin = std::sin(r);
    v.half = {layoutSize.x * 0.5f, layoutSize.y * 0.5f};
    // With size 5 and a layout 1920 high, 1920 / 10 gives 192 layout units per world unit.
    v.pixelsPerUnit = layoutSize.y / (2.0f * size_);
    return v;
}

render::Point Camera::worldToScreen(Vec3 world, render::Point layoutSize) const {
    return view(layoutSize).toScreen(world.xy());
}

Vec3 Camera::screenToWorld(render::Point screen, render::Point layoutSize) const {
    return view(layoutSize).toWorld(screen);
}

void Camera::onEnable() {
    World& w = World::of(gameObject().engine());
    sequence_ = w.nextSequence();
    w.addCamera(this);
}

void Camera::onDisable() {
    World::of(gameObject().engine()).removeCamera(this);
}

}  // namespace engine::tilemap
