// An orthographic camera onto world space (y-up). It sits at its object's world position, turned
// by its object's z rotation, and shows `orthographicSize` world units above and below its centre
// across the whole layout space; the width follows the layout's aspect.
//
// Every frame each enabled camera draws, lowest depth first (equal depths in the order they were
// enabled), the tile layers and world canvases whose render layer is in its culling mask. All
// cameras draw below the screen canvases of the interface. A camera with a clear colour fills the
// screen with it first, so a camera of higher depth can hide the ones below.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/Types.h"

namespace engine::tilemap {

// World to layout space for one camera and one layout size.
struct CameraView {
    Vec2 center;              // the camera's world position
    float cos = 1, sin = 0;   // of minus the camera's rotation
    float pixelsPerUnit = 1;  // layout units per world unit
    render::Point half;       // half the layout size

    render::Point toScreen(Vec2 world) const {
        const Vec2 d = world - center;
        const float x = d.x * cos - d.y * sin, y = d.x * sin + d.y * cos;
        return {half.x + x * pixelsPerUnit, half.y - y * pixelsPerUnit};
    }
    Vec2 toWorld(render::Point p) const {
        const float x = (p.x - half.x) / pixelsPerUnit, y = (half.y - p.y) / pixelsPerUnit;
        // The inverse rotation is the transpose.
        return center + Vec2{x * cos + y * sin, -x * sin + y * cos};
    }
};

class Camera : public Behaviour {
public:
    float depth() const { return depth_; }
    void setDepth(float d) { depth_ = d; }
    // Half the view's height in world units; 5 by default.
    float orthographicSize() const { return size_; }
    void setOrthographicSize(float s);
    // Bit n set: render layer n is drawn. All layers by default.
    uint32_t cullingMask() const { return mask_; }
    void setCullingMask(uint32_t mask) { mask_ = mask; }
    bool sees(int layer) const { return layer >= 0 && layer < 32 && (mask_ >> layer & 1u); }
    const std::optional<render::Rgba>& clearColor() const { return clear_; }
    void setClearColor(std::optional<render::Rgba> c) { clear_ = c; }
    uint64_t enableSequence() const { return sequence_; }

    // The mapping for a layout of this size, from the object's transform now.
    CameraView view(render::Point layoutSize) const;
    // Layout space is the interface's (1080 x 1920 unless the canvas scaler says otherwise).
    render::Point worldToScreen(Vec3 world, render::Point layoutSize) const;
    Vec3 screenToWorld(render::Point screen, render::Point layoutSize) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    float depth_ = 0;
    float size_ = 5;
    uint32_t mask_ = 0xFFFFFFFFu;
    std::optional<render::Rgba> clear_;
    uint64_t sequence_ = 0;
};

}  // namespace engine::tilemap
