#include "src/board/CatMotion.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

constexpr float kBreath = 0.035f;   // rise of the chest at rest, share of the height
constexpr float kFloatLift = 7.0f;  // how high a floating cat hovers, layout units
constexpr float kDropHeight = 110.0f;
constexpr float kFallShare = 0.32f;  // share of the arrival spent falling
constexpr float kLiftScale = 0.14f;

// A spring let go at `amount`: rings a few times and dies away.
float ring(float t, float amount, float frequency, float decay) {
    return amount * std::exp(-t * decay) * std::cos(kTwoPi * frequency * t);
}

}  // namespace

void CatMotion::setCat(int32_t cell, int32_t level) {
    // A cheap integer hash: neighbouring cells land far apart on the circle.
    uint64_t h =
        (static_cast<uint64_t>(cell) * 64 + static_cast<uint64_t>(level)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    phase_ = static_cast<float>(h % 1000u) / 1000.0f * kTwoPi;
    period_ = 2.2f + static_cast<float>((h >> 12) % 700u) / 1000.0f;
    floats_ = level >= kFloatFromLevel;
}

void CatMotion::play(Cue cue) {
    cue_ = cue;
    cueTime_ = 0;
}

void CatMotion::lift(bool held) {
    if (held_ == held) return;
    held_ = held;
    holdTime_ = 0;
}

CatMotion::Pose CatMotion::restPose(float t) const {
    Pose p;
    const float s = std::sin(kTwoPi * t / period_ + phase_);
    if (floats_) {
        // Hovering: up and down with a slow sway, the body a touch longer at the top.
        p.dy = -kFloatLift * (0.5f + 0.5f * s);
        p.tilt = 2.0f * std::sin(kTwoPi * t / (period_ * 1.7f) + phase_);
        p.sy = 1.0f + 0.4f * kBreath * s;
    } else {
        p.sy = 1.0f + kBreath * s;
        p.sx = 1.0f - 0.5f * kBreath * s;
    }
    return p;
}

void CatMotion::update() {
    const float dt = gameObject().engine().time().unscaledDeltaTime();
    restTime_ += dt;
    cueTime_ += dt;
    holdTime_ += dt;
    hold_ = held_ ? std::min(1.0f, hold_ + dt * 8.0f) : std::max(0.0f, hold_ - dt * 6.0f);

    Pose p = restPose(restTime_);
    switch (cue_) {
        case Cue::Arrive: {
            const float fall = kArriveSeconds * kFallShare;
            if (cueTime_ < fall) {
                // Falling: accelerating, stretched along the fall.
                const float u = cueTime_ / fall;
                p.dy = -kDropHeight * (1.0f - u * u);
                p.sx = 0.9f;
                p.sy = 1.12f;
            } else if (cueTime_ < kArriveSeconds) {
                const float t = cueTime_ - fall;
                const float squash = ring(t, 0.26f, 2.6f, 7.0f);
                p.sy = 1.0f - squash;
                p.sx = 1.0f + 0.7f * squash;
                p.dy = 0;
            } else {
                cue_ = Cue::Rest;
            }
            break;
        }
        case Cue::Celebrate: {
            const float crouch = 0.12f, jump = 0.42f;
            if (cueTime_ < crouch) {
                const float u = cueTime_ / crouch;
                p.sy = 1.0f - 0.18f * u;
                p.sx = 1.0f + 0.12f * u;
            } else if (cueTime_ < crouch + jump) {
                const float u = (cueTime_ - crouch) / jump;
                p.dy = -70.0f * std::sin(3.14159265f * u);
                p.sy = 1.08f;
                p.sx = 0.94f;
                p.tilt = 12.0f * std::sin(kTwoPi * u);
            } else if (cueTime_ < kCelebrateSeconds) {
                const float squash = ring(cueTime_ - crouch - jump, 0.2f, 3.0f, 8.0f);
                p.sy = 1.0f - squash;
                p.sx = 1.0f + 0.7f * squash;
                p.dy = 0;
                p.tilt = 0;
            } else {
                cue_ = Cue::Rest;
            }
            break;
        }
        case Cue::Rest:
            break;
    }
    if (hold_ > 0) {
        // In the hand: bigger, wriggling at first, then a calm sway.
        const float wriggle = 9.0f * std::exp(-holdTime_ * 4.0f) + 3.0f;
        const float grow = 1.0f + kLiftScale * hold_;
        p.sx *= grow;
        p.sy *= grow;
        p.tilt = p.tilt * (1.0f - hold_) + hold_ * wriggle * std::sin(holdTime_ * 13.0f);
        p.dy *= 1.0f - hold_;
    }
    apply(p);
}

void CatMotion::apply(const Pose& pose) {
    engine::Transform& t = transform();
    // Squash on the feet, not about the middle: the bottom edge stays where the layout put it.
    const auto* rect = engine::ui::RectTransform::of(gameObject());
    const float h = rect ? rect->rect().h : 0.0f;
    const engine::Vec3 offset{0, pose.dy + 0.5f * h * (1.0f - pose.sy), 0};
    const engine::Vec3 base = t.localPosition() - applied_;
    t.setLocalPosition(base + offset);
    applied_ = offset;
    t.setLocalScale({pose.sx, pose.sy, 1.0f});
    t.setLocalRotationZ(pose.tilt);
}

void CatMotion::onDisable() {
    // A hidden holder (the box shows instead) keeps the layout's own pose for when it returns.
    apply(Pose{});
}
