// The rectangle of an interface object. The GameObject's Transform stays the hierarchy and holds
// the pivot's local position, rotation and scale; this component adds anchors, pivot and size
// relative to the parent's rectangle (see LayoutMath.h for the arithmetic).
//
// The anchored position is kept as the offset of Transform::localPosition from the anchor
// reference point, so tweens that move the transform and code that sets anchoredPosition agree,
// and a parent that changes size carries its children along with their anchors.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/LayoutMath.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class RectTransform : public Component {
public:
    RectTransform() = default;

    const RectData& data() const { return data_; }

    Point anchorMin() const { return data_.anchorMin; }
    Point anchorMax() const { return data_.anchorMax; }
    Point pivot() const { return data_.pivot; }
    Point sizeDelta() const { return data_.sizeDelta; }
    Point anchoredPosition() const;
    void setAnchorMin(Point p);
    void setAnchorMax(Point p);
    void setAnchors(Point min, Point max);
    void setPivot(Point p);
    void setSizeDelta(Point s);
    void setAnchoredPosition(Point p);
    Point offsetMin() const;
    Point offsetMax() const;
    void setOffsets(Point min, Point max);
    // Size along each axis independent of anchors, like the editor's width and height fields.
    void setSize(float w, float h);
    void setData(const RectData& d);

    // Own rect relative to the pivot, as of the last layout.
    Rect rect() const;
    Point size() const {
        const Rect r = rect();
        return {r.w, r.h};
    }

    // Layout-space corners (top-left, top-right, bottom-right, bottom-left), with rotation and
    // scale of every ancestor.
    void worldCorners(Point out[4]) const;
    // Axis-aligned bounds of the corners.
    Rect worldBounds() const;
    bool containsWorldPoint(Point p) const;
    // The same test for a point already in this rect's pivot-relative space, given the object's
    // lossy scale.
    bool containsLocalPoint(Point local, Vec3 lossyScale) const;
    // Layout-space point to this rect's pivot-relative space.
    Point worldToLocal(Point p) const;

    // Recomputes rect and position from the parent's rect; the layout pass calls it top-down.
    // Every change of the own data lays out at once (layoutNow), so the same parent rect as last
    // time, bit for bit, would give the same result again: that case returns at once.
    void applyLayout(const Rect& parentRect);
    // Lays out from the nearest rect parent now (for objects made between layout passes).
    void layoutNow();

    static RectTransform* of(const GameObject& go);
    // The parent object's rect transform, or null.
    RectTransform* parentRect() const;

private:
    void ensurePlaced() const;
    void place(const Rect& parentRect);

    RectData data_;
    Rect rect_{-50, -50, 100, 100};
    Point anchorRef_{};
    Rect laidOutIn_{};  // the parent rect of the last layout
    bool placed_ = false;
};

// The object's RectTransform; one is added (and placed under its parent) when missing.
RectTransform& ensureRect(GameObject& go);

}  // namespace engine::ui
