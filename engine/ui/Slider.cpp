/*
 * Keeps a value within a range and mirrors it in the fill rect's anchors. Pointer input becomes a
 * fraction along the slider, then a value, and ends in set(), which clamps, stores, redraws and
 * notifies in that order.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

float Slider::clampValue(float v) const {
    // Ordering the bounds first lets a range run backwards, since std::clamp requires low not
    // above high.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    return whole_ ? std::round(v) : v;
}

void Slider::set(float v, bool notify) {
    v = clampValue(v);
    const bool changed = v != value_;
    value_ = v;
    updateFill();
    // Listeners run last, so they read the new value and fill; setting an equal value redraws but
    // does not notify.
    if (changed && notify) onValueChanged_.invoke(v);
}

void Slider::setRange(float mn, float mx) {
    min_ = mn;
    max_ = mx;
    set(value_, true);
}

void Slider::setValue(float v) {
    set(v, true);
}
void Slider::setValueWithoutNotify(float v) {
    set(v, false);
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero. A reversed range works too: min 10, max 0 and value 2.5
    // give -7.5 / -10 = 0.75.
    return max_ == min_ ? 0.0f : std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float n) {
    setValue(min_ + (max_ - min_) * std::clamp(n, 0.0f, 1.0f));
}

void Slider::setWholeNumbers(bool w) {
    whole_ = w;
    set(value_, true);
}

void Slider::setDirection(Direction d) {
    direction_ = d;
    updateFill();
}

void Slider::setFillRect(RectTransform* fill) {
    fill_ = Handle<RectTransform>(fill);
    updateFill();
}

void Slider::updateFill() {
    RectTransform* f = fill_.get();
    if (!f) return;
    const float n = normalizedValue();
    switch (direction_) {
        case Direction::LeftToRight:
            f->setAnchors({0, 0}, {n, 1});
            break;
        case Direction::RightToLeft:
            f->setAnchors({1 - n, 0}, {1, 1});
            break;
        case Direction::BottomToTop:
            // Anchor y grows downward, so filling from the bottom moves the top edge: n = 0.25
            // spans 0.75 to 1.
            f->setAnchors({0, 1 - n}, {1, 1});
            break;
        case Direction::TopToBottom:
            f->setAnchors({0, 0}, {1, n});
            break;
    }
}

void Slider::fromPointer(const PointerEventData& e) {
    if (!isActiveAndEnabled() || !interactable_ || !groupsAllowInteraction(gameObject())) return;
    RectTransform& rt = ensureRect(gameObject());
    const Rect r = rt.rect();
    const Point l = rt.worldToLocal(e.position);
    float n = 0;
    switch (direction_) {
        case Direction::LeftToRight:
            // Both l.x and r.x are relative to the pivot, so their difference is the distance from
            // the left edge: x = 25 in a rect from -50 with width 100 gives 0.75.
            n = r.w > 0 ? (l.x - r.x) / r.w : 0;
            break;
        case Direction::RightToLeft:
            n = r.w > 0 ? 1 - (l.x - r.x) / r.w : 0;
            break;
        case Direction::BottomToTop:
            n = r.h > 0 ? 1 - (l.y - r.y) / r.h : 0;
            break;
        case Direction::TopToBottom:
            n = r.h > 0 ? (l.y - r.y) / r.h : 0;
            break;
    }
    setNormalizedValue(n);
}

void Slider::onPointerDown(PointerEventData& e) {
    fromPointer(e);
}
void Slider::onDrag(PointerEventData& e) {
    fromPointer(e);
}

}  // namespace engine::ui
