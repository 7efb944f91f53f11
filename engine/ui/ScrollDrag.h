// How a finger moves a scrolling view, shared by the scroll view and the list view: a press
// stops a glide, a drag moves the content with the finger and keeps the finger's recent speed,
// and after the release that speed carries the content on, slowing down, when the view glides.
#pragma once

#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/ui/EventHandlers.h"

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

// A view that a finger scrolls along one axis: the four pointer handlers, written once. The view
// says how far it may scroll (clampScroll) and glides in its own update().
class DragScrolled : public Behaviour,
                     public IPointerDownHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
public:
    bool vertical() const { return vertical_; }
    void setVertical(bool v) { vertical_ = v; }
    void setInertia(bool i) { inertia_ = i; }
    void setDecelerationRate(float r) { deceleration_ = r; }
    float scrollOffset() const { return scroll_; }
    float velocity() const { return drag_.velocity; }

    void onPointerDown(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;

protected:
    virtual float clampScroll(float s) const = 0;

    bool vertical_ = true;
    bool inertia_ = true;
    float deceleration_ = 0.135f;  // speed left after one second
    float scroll_ = 0;
    ScrollDrag drag_;
};

}  // namespace engine::ui
