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

float ScrollRect::clamp(float s) const {
    return std::clamp(s, 0.0f, maxScroll());
}

void ScrollRect::setScrollOffset(float offset) {
    scroll_ = clamp(offset);
    drag_.velocity = 0;
}

float ScrollRect::normalizedPosition() const {
    const float m = maxScroll();
    return m > 0 ? scroll_ / m : 1.0f;
}

void ScrollRect::controlLayout(RectTransform& self) {
    const Rect r = self.rect();
    viewport_ = vertical_ ? r.h : r.w;
    scroll_ = clamp(scroll_);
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
    if (drag_.dragging || !inertia_ || std::fabs(drag_.velocity) <= 1.0f) {
        if (!drag_.dragging) drag_.velocity = 0;
        return;
    }
    const float dt = gameObject().engine().time().unscaledDeltaTime();
    if (dt <= 0) return;
    scroll_ = drag_.glide(scroll_, dt, deceleration_, [this](float s) { return clamp(s); });
}

void ScrollRect::onPointerDown(PointerEventData&) {
    drag_.press();
}

void ScrollRect::onBeginDrag(PointerEventData&) {
    drag_.begin();
}

void ScrollRect::onDrag(PointerEventData& e) {
    const float moved = drag_.drag(scroll_, vertical_ ? e.delta.y : e.delta.x,
                                   gameObject().engine().time().unscaledDeltaTime());
    scroll_ = clamp(moved);
}

void ScrollRect::onEndDrag(PointerEventData&) {
    drag_.end(inertia_);
}

void ScrollRect::readTemplate(const nlohmann::json& j, InstantiateContext& ctx) {
    vertical_ = jsonBool(j, "vertical", true);
    inertia_ = jsonBool(j, "inertia", true);
    deceleration_ = jsonFloat(j, "decelerationRate", deceleration_);
    const std::string path = jsonString(j, "content");
    if (path.empty()) return;
    Handle<ScrollRect> self(this);
    ctx.defer([self, path, &ctx] {
        if (ScrollRect* s = self.get())
            if (GameObject* go = ctx.require(path, "ScrollRect.content"))
                s->setContent(&ensureRect(*go));
    });
}

}  // namespace engine::ui
