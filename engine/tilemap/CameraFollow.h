// Keeps a camera (or any object) trailing a target: each frame its position moves toward the
// target's position minus an offset by lerp with t = frame time x positionRate, and its z rotation
// turns toward `tilt` by slerp (the shorter way round) with t = frame time x rotationRate; t is
// clamped to 1. The offset is taken the first frame a target is followed (target - self) unless
// set. Runs in lateUpdate on scaled time, so it stops while the time scale is 0 and sees where
// the target moved this frame.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine::tilemap {

class CameraFollow : public Behaviour {
public:
    GameObject* target() const { return target_.get(); }
    void setTarget(GameObject* target) { target_ = Handle<GameObject>(target); }

    bool hasOffset() const { return hasOffset_; }
    Vec3 offset() const { return offset_; }
    void setOffset(Vec3 o) {
        offset_ = o;
        hasOffset_ = true;
    }
    // The next followed frame takes the offset again.
    void resetOffset() { hasOffset_ = false; }

    float tilt() const { return tilt_; }
    void setTilt(float degrees) { tilt_ = degrees; }
    float positionRate() const { return positionRate_; }
    void setPositionRate(float r) { positionRate_ = r; }
    float rotationRate() const { return rotationRate_; }
    void setRotationRate(float r) { rotationRate_ = r; }

    // One step of following by `dt` seconds; lateUpdate calls it with the frame time.
    void follow(float dt);

    // Rotation about z from `from` toward `to` degrees by t in [0, 1] along the shorter arc, as
    // a spherical interpolation of the two rotations does; the result is in (-180, 180].
    static float slerpAngle(float from, float to, float t);

protected:
    void lateUpdate() override;

private:
    Handle<GameObject> target_;
    Vec3 offset_;
    bool hasOffset_ = false;
    float tilt_ = 0;
    float positionRate_ = 5;
    float rotationRate_ = 8;
};

}  // namespace engine::tilemap
