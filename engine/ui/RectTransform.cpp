/*
 * Keeps an object's rect and its transform in step with the parent's rect. The anchored position
 * is not stored here but read as the transform's local position minus anchorRef_, so moving the
 * transform moves the anchored position too. Setters change data_ and call layoutNow, which goes
 * through place to refresh rect_, anchorRef_ and the transform; applyLayout does the same with a
 * parent rect handed in. Getters place the object on first use.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::ui {

RectTransform* RectTransform::of(const GameObject& go) {
    return const_cast<GameObject&>(go).getComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? of(p->gameObject()) : nullptr;
}

// Placing reads the parent's rect, which places the parent first if needed, and so on up the
// chain.
void RectTransform::ensurePlaced() const {
    if (!placed_) const_cast<RectTransform*>(this)->layoutNow();
}

void RectTransform::layoutNow() {
    RectTransform* p = parentRect();
    place(p ? p->rect() : Rect{});
}

void RectTransform::applyLayout(const Rect& parentRect) {
    // Compares only the parent rect, so a change to data_ has to go through layoutNow to take
    // effect.
    if (placed_ && std::memcmp(&parentRect, &laidOutIn_, sizeof(Rect)) == 0) return;
    place(parentRect);
}

void RectTransform::place(const Rect& parentRect) {
    laidOutIn_ = parentRect;
    RectData d = data_;
    d.anchoredPosition = {0, 0};
    const RectResult r = computeRect(parentRect, d);
    Vec3 lp = transform().localPosition();
    // Moving by the change of the reference keeps the anchored position: if the reference goes
    // from 100 to 150, a local x of 90 becomes 140, still -10 from it.
    if (placed_) {
        lp.x += r.anchorReference.x - anchorRef_.x;
        lp.y += r.anchorReference.y - anchorRef_.y;
    } else {
        // Whatever position the object had before it was placed counts from the anchors.
        lp.x += r.anchorReference.x;
        lp.y += r.anchorReference.y;
        placed_ = true;
    }
    if (lp != transform().localPosition()) transform().setLocalPosition(lp);
    anchorRef_ = r.anchorReference;
    rect_ = r.rect;
}

Point RectTransform::anchoredPosition() const {
    ensurePlaced();
    const Vec3 lp = transform().localPosition();
    return {lp.x - anchorRef_.x, lp.y - anchorRef_.y};
}

void RectTransform::setAnchoredPosition(Point p) {
    ensurePlaced();
    Vec3 lp = transform().localPosition();
    lp.x = anchorRef_.x + p.x;
    lp.y = anchorRef_.y + p.y;
    transform().setLocalPosition(lp);
}

void RectTransform::setAnchorMin(Point p) {
    ensurePlaced();
    data_.anchorMin = p;
    layoutNow();
}

void RectTransform::setAnchorMax(Point p) {
    ensurePlaced();
    data_.anchorMax = p;
    layoutNow();
}

void RectTransform::setAnchors(Point mn, Point mx) {
    ensurePlaced();
    data_.anchorMin = mn;
    data_.anchorMax = mx;
    layoutNow();
}

// Anchored position and size delta stay, so the rect shifts: with point anchors and width 100,
// pivot x 0.5 to 0 moves it right by 50.
void RectTransform::setPivot(Point p) {
    ensurePlaced();
    data_.pivot = p;
    layoutNow();
}

void RectTransform::setSizeDelta(Point s) {
    ensurePlaced();
    data_.sizeDelta = s;
    layoutNow();
}

void RectTransform::setSize(float w, float h) {
    ensurePlaced();
    RectTransform* p = parentRect();
    const Rect pr = p ? p->rect() : Rect{};
    // Takes off what the anchors already span: 150 wide in a parent of 200 with anchors 0 to 1
    // needs -50. A later parent resize changes the size again.
    data_.sizeDelta = {w - (data_.anchorMax.x - data_.anchorMin.x) * pr.w,
                       h - (data_.anchorMax.y - data_.anchorMin.y) * pr.h};
    layoutNow();
}

void RectTransform::setData(const RectData& d) {
    ensurePlaced();
    data_ = d;
    // The transform holds the position, so it is set last, once layoutNow has updated anchorRef_
    // for the new anchors and pivot.
    data_.anchoredPosition = {0, 0};
    layoutNow();
    setAnchoredPosition(d.anchoredPosition);
}

Point RectTransform::offsetMin() const {
    RectData d = data_;
    d.anchoredPosition = anchoredPosition();
    return ui::offsetMin(d);
}

Point RectTransform::offsetMax() const {
    RectData d = data_;
    d.anchoredPosition = anchoredPosition();
    return ui::offsetMax(d);
}

void RectTransform::setOffsets(Point mn, Point mx) {
    RectData d = data_;
    ui::setOffsets(d, mn, mx);
    setData(d);
}

Rect RectTransform::rect() const {
    ensurePlaced();
    return rect_;
}

void RectTransform::worldCorners(Point out[4]) const {
    const Rect r = rect();
    const Transform& t = transform();
    const Vec3 c[4] = {t.localToWorld({r.x, r.y, 0}), t.localToWorld({r.x + r.w, r.y, 0}),
                       t.localToWorld({r.x + r.w, r.y + r.h, 0}),
                       t.localToWorld({r.x, r.y + r.h, 0})};
    for (int i = 0; i < 4; ++i) out[i] = {c[i].x, c[i].y};
}

// The upright box around the four corners, so for a rotated object it is larger than the rect
// itself.
Rect RectTransform::worldBounds() const {
    Point c[4];
    worldCorners(c);
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        y0 = std::min(y0, c[i].y);
        x1 = std::max(x1, c[i].x);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Point RectTransform::worldToLocal(Point p) const {
    const Vec3 l = transform().worldToLocal({p.x, p.y, 0});
    return {l.x, l.y};
}

bool RectTransform::containsWorldPoint(Point p) const {
    return containsLocalPoint(worldToLocal(p), transform().lossyScale());
}

bool RectTransform::containsLocalPoint(Point l, Vec3 s) const {
    if (s.x == 0 || s.y == 0) return false;  // a collapsed object covers nothing
    // A point that could not be mapped to finite local coordinates counts as outside.
    if (!std::isfinite(l.x) || !std::isfinite(l.y)) return false;
    return rect().contains(l);
}

RectTransform& ensureRect(GameObject& go) {
    if (RectTransform* rt = go.getComponent<RectTransform>()) return *rt;
    RectTransform* rt = go.addComponent<RectTransform>();
    // Places a new component at once; an existing one is returned as it is.
    rt->layoutNow();
    return *rt;
}

}  // namespace engine::ui
