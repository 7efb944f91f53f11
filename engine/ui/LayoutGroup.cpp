/*
 * Collects the active children and their sizes, has the subclass turn them into rects through
 * arrange(), and writes those rects back to the children. The three lists are members refilled on
 * each pass and matched by index.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void LayoutGroup::controlLayout(RectTransform& self) {
    if (!isActiveAndEnabled()) return;
    children_.clear();
    sizes_.clear();
    const Transform& t = self.transform();
    for (size_t i = 0; i < t.childCount(); ++i) {
        GameObject& c = t.child(i)->gameObject();
        // Inactive children are left out of the lists, so they take up no place.
        if (!c.activeSelf() || c.isDestroyed()) continue;
        RectTransform& crt = ensureRect(c);
        children_.push_back(&crt);
        sizes_.push_back(crt.size());
    }
    const Rect own = self.rect();
    arrange({own.w, own.h}, sizes_, rects_);
    for (size_t i = 0; i < children_.size() && i < rects_.size(); ++i) {
        RectTransform& crt = *children_[i];
        const Rect& r = rects_[i];
        RectData d = crt.data();
        const Point oldSize = crt.size();
        d.anchorMin = d.anchorMax = {0, 0};
        // With both anchors at one point, sizeDelta is the size itself. An axis the group does not
        // control keeps the size read before the anchors change.
        d.sizeDelta = {controlsWidth() ? r.w : oldSize.x, controlsHeight() ? r.h : oldSize.y};
        // The position is that of the pivot: r.x = 10, width 100 and pivot 0.5 give 60.
        d.anchoredPosition = {r.x + d.pivot.x * d.sizeDelta.x, r.y + d.pivot.y * d.sizeDelta.y};
        const RectData& cur = crt.data();
        const Point pos = crt.anchoredPosition();
        // A child already in place is not written again.
        if (cur.anchorMin.x != 0 || cur.anchorMin.y != 0 || cur.anchorMax.x != 0 ||
            cur.anchorMax.y != 0 || cur.sizeDelta.x != d.sizeDelta.x ||
            cur.sizeDelta.y != d.sizeDelta.y || pos.x != d.anchoredPosition.x ||
            pos.y != d.anchoredPosition.y)
            crt.setData(d);
    }
}

void HorizontalOrVerticalLayoutGroup::arrange(Point size, const std::vector<Point>& childSizes,
                                              std::vector<Rect>& out) {
    layoutLinear(settings_, size, childSizes, out);
}

void GridLayoutGroup::arrange(Point size, const std::vector<Point>& childSizes,
                              std::vector<Rect>& out) {
    // Only the number of children goes in; their own sizes do not affect the grid.
    layoutGrid(settings_, size, childSizes.size(), out);
}

}  // namespace engine::ui
