// How a finger moves a scrolling view, shared by the scroll view and the list view: a press
// stops a glide, a drag moves the content with the finger and keeps the finger's recent speed,
// and after the release that speed carries the content on, slowing down, when the view glides.
#pragma once

#include <cmath>

namespace engine::ui {

struct ScrollDrag {
    float velocity = 0;  // scroll units per second
    bool dragging = false;

    void press() { velocity = 0; }
    void begin() {
        dragging = true;
        velocity = 0;
    }
    // The finger moved `delta` along the scroll axis during a frame of `dt` seconds; the content
    // scrolls the other way. Returns the new offset (before the view clamps it).
    float drag(float offset, float delta, float dt) {
        if (dt <= 0) dt = 1.0f / 60.0f;
        // Follow the finger's latest speed, smoothed a little against jittery input.
        velocity = velocity * 0.5f + (-delta / dt) * 0.5f;
        return offset - delta;
    }
    void end(bool inertia) {
        dragging = false;
        if (!inertia) velocity = 0;
    }
    // One frame of gliding: moves `offset` on and slows down by `deceleration` per second; a
    // glide that runs into an end of the view (clamp changes the offset) stops there.
    template <class Clamp>
    float glide(float offset, float dt, float deceleration, Clamp clamp) {
        const float next = offset + velocity * dt;
        const float clamped = clamp(next);
        velocity = clamped != next ? 0.0f : velocity * std::pow(deceleration, dt);
        return clamped;
    }
};

}  // namespace engine::ui
