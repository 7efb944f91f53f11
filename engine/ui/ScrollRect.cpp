/*
 * Scrolls one content rect by an offset between 0 and the length by which the content exceeds the
 * viewport. Drags and gliding change only that offset; the layout pass then measures the viewport,
 * clamps again and moves the content.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

float ScrollRect::maxScroll() const {
    RectTransform* c = content_.get();
    if (!c) return 0;
    const Point size = c->size();
    return std::max(0.0f, (vertical_ ? size.y : size.x) - viewport_);
}

float ScrollRect::clampScroll(float s) const {
    return std::clamp(s, 0.0f, maxScroll());
}

void ScrollRect::setScrollOffset(float offset) {
    scroll_ = clampScroll(offset);
    drag_.velocity = 0;
}

float ScrollRect::normalizedPosition() const {
    const float m = maxScroll();
    return m > 0 ? scroll_ / m : 1.0f;
}

void ScrollRect::controlLayout(RectTransform& self) {
    const Rect r = self.rect();
    viewport_ = vertical_ ? r.h : r.w;
    // The content or viewport may have changed size: content 500 long in a viewport of 300 allows
    // 0 to 200, so an offset of 250 becomes 200.
    scroll_ = clampScroll(scroll_);
    RectTransform* c = content_.get();
    if (!c) return;
    Point p = c->anchoredPosition();
    if (vertical_)
        p.y = -scroll_;
    else
        p.x = -scroll_;
    if (p.x != c->anchoredPosition().x || p.y != c->anchoredPosition().y) c->setAnchoredPosition(p);
}

void ScrollRect::update() {
    // Ends the glide at 1 unit per second, as decay by a factor alone would not reach zero; during
    // a drag the speed is kept for the release.
    if (drag_.dragging || !inertia_ || std::fabs(drag_.velocity) <= 1.0f) {
        if (!drag_.dragging) drag_.velocity = 0;
        return;
    }
    const float dt = gameObject().engine().time().unscaledDeltaTime();
    if (dt <= 0) return;
    scroll_ = drag_.glide(scroll_, dt, deceleration_, [this](float s) { return clampScroll(s); });
}

void ScrollRect::readTemplate(const nlohmann::json& j, InstantiateContext& ctx) {
    vertical_ = jsonBool(j, "vertical", true);
    inertia_ = jsonBool(j, "inertia", true);
    deceleration_ = jsonFloat(j, "decelerationRate", deceleration_);
    const std::string path = jsonString(j, "content");
    if (path.empty()) return;
    // The named object may not be built yet, so the lookup waits; the handle is checked again when
    // it runs.
    Handle<ScrollRect> self(this);
    ctx.defer([self, path, &ctx] {
        if (ScrollRect* s = self.get())
            if (GameObject* go = ctx.require(path, "ScrollRect.content"))
                s->setContent(&ensureRect(*go));
    });
}

}  // namespace engine::ui
