/*
 * Eases the object toward its target in each late update by closing a fraction of the remaining
 * distance and angle.
 */
#include "engine/tilemap/CameraFollow.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::tilemap {

namespace {

float wrap180(float a) {
    // fmod leaves a value strictly between -360 and 360, so one correction is enough.
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

}  // namespace

float CameraFollow::slerpAngle(float from, float to, float t) {
    t = clamp01(t);
    // From 170 to -170 the raw -340 wraps to 20, so halfway is 180, not 0.
    const float delta = wrap180(to - from);
    return wrap180(from + delta * t);
}

void CameraFollow::follow(float dt) {
    GameObject* t = target_.get();
    if (!t) return;
    Transform& self = transform();
    const Vec3 goal = t->transform().position();
    // Taken before the move, so this first step leaves the position unchanged.
    if (!hasOffset_) setOffset(goal - self.position());
    self.setPosition(lerp(self.position(), goal - offset_, clamp01(dt * positionRate_)));
    self.setRotationZ(slerpAngle(self.rotationZ(), tilt_, dt * rotationRate_));
}

void CameraFollow::lateUpdate() {
    follow(gameObject().engine().time().deltaTime());
}

}  // namespace engine::tilemap
