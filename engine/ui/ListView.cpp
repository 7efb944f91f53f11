/*
 * Scrolls a list by moving a single offset and reusing a pool of item objects to cover the visible
 * indices. Setters and frame updates change the offset or raise flags; controlLayout then measures
 * the viewport, settles the offset and assigns objects to indices. After a drag, update first lets
 * the list glide and then eases it to a snap position. A pooled object with index -1 is inactive
 * and waiting for reuse.
 */
#include "engine/ui/ListView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

// Null removes the factory. Items already made stay in the pool and are not rebuilt from a new
// template.
void ListView::setItemTemplate(std::shared_ptr<const Template> tpl) {
    if (!tpl) {
        factory_ = nullptr;
        return;
    }
    // The captured pointer keeps the template alive for as long as the factory exists.
    factory_ = [tpl](Transform* parent) { return tpl->instantiate(parent); };
}

void ListView::setItemCount(int count) {
    count_ = std::max(0, count);
    // A shorter list may end before the current offset.
    scroll_ = clampScroll(scroll_);
    rerender_ = true;
}

void ListView::refresh() {
    rerender_ = true;
}

float ListView::clampScroll(float s) const {
    return std::clamp(s, window_.minScroll(count_), window_.maxScroll(count_));
}

// Cancels all other movement: the glide, the pending snap report and an earlier scrollToIndex
// still waiting for layout.
void ListView::setScrollOffset(float offset) {
    scroll_ = clampScroll(offset);
    drag_.velocity = 0;
    settling_ = false;
    pendingIndex_ = -1;
}

void ListView::scrollToIndex(int index) {
    const int i = std::clamp(index, 0, std::max(0, count_ - 1));
    // Must run before pendingIndex_ is set, because it clears that field.
    setScrollOffset(window_.restOffset(i));
    // Before the first layout the viewport's size is not known, and a middle rest depends on it.
    pendingIndex_ = i;
}

ListWindow::Range ListView::visibleRange() const {
    return window_.visible(scroll_, count_);
}

// Reflects the last layout pass, so an index just scrolled into range gives null until the next
// one.
GameObject* ListView::itemAt(int index) const {
    for (const Item& it : items_)
        if (it.index == index) return it.go.get();
    return nullptr;
}

// Pins the item's leading edge at its start minus the scroll and stretches it across the other
// axis. Item 3 with extent 100, spacing 10 and scroll 250 lands at 330 - 250 = 80.
void ListView::place(GameObject& go, int index) {
    RectTransform& rt = ensureRect(go);
    const float start = window_.itemStart(index) - scroll_;
    RectData d = rt.data();
    if (vertical_) {
        d.anchorMin = {0, 0};
        d.anchorMax = {1, 0};
        d.pivot = {0.5f, 0};
        d.sizeDelta = {0, window_.itemExtent};
        d.anchoredPosition = {0, start};
    } else {
        d.anchorMin = {0, 0};
        d.anchorMax = {0, 1};
        d.pivot = {0, 0.5f};
        d.sizeDelta = {window_.itemExtent, 0};
        d.anchoredPosition = {start, 0};
    }
    rt.setData(d);
}

void ListView::controlLayout(RectTransform& self) {
    const Rect r = self.rect();
    // Measured first, since the rest offset and the scroll limits below depend on it.
    window_.viewportExtent = vertical_ ? r.h : r.w;
    if (pendingIndex_ >= 0) {
        // The count may have shrunk since the request, so the index is limited again.
        scroll_ = window_.restOffset(std::min(pendingIndex_, std::max(0, count_ - 1)));
        pendingIndex_ = -1;
    }
    scroll_ = clampScroll(scroll_);
    layoutItems(rerender_);
    rerender_ = false;
}

// Releases items outside the range before filling it, so they can be reused in the same pass:
// moving from 0-3 to 1-4 hands the object of item 0 to item 4.
void ListView::layoutItems(bool rerender) {
    const ListWindow::Range range = visibleRange();
    // Free the items that scrolled out (or were destroyed by someone else).
    std::erase_if(items_, [](const Item& it) { return !it.go.get(); });
    for (Item& it : items_) {
        if (it.index >= 0 && (it.index < range.first || it.index > range.last)) {
            it.index = -1;
            it.go->setActive(false);
        }
    }
    for (int i = range.first; i <= range.last; ++i) {
        Item* shown = nullptr;
        for (Item& it : items_)
            if (it.index == i) shown = &it;
        bool fresh = false;
        if (!shown) {
            for (Item& it : items_)
                if (it.index < 0) {
                    shown = &it;
                    break;
                }
            if (!shown) {
                // Without a factory, or when it returns null, the pass stops and the remaining
                // indices stay unfilled.
                if (!factory_) return;
                GameObject* go = factory_(&transform());
                if (!go) return;
                items_.push_back({Handle<GameObject>(go), -1});
                // Taken after the push, which may move the vector's storage.
                shown = &items_.back();
            }
            shown->index = i;
            fresh = true;
        }
        GameObject* go = shown->go.get();
        if (!go->activeSelf()) go->setActive(true);
        place(*go, i);
        // Plain scrolling only moves items; the renderer runs when an object takes a new index or
        // a refresh was requested.
        if ((fresh || rerender) && renderer_) renderer_(*go, i);
    }
}

void ListView::onDrag(PointerEventData& e) {
    DragScrolled::onDrag(e);
    movedThisFrame_ = true;
}

void ListView::update() {
    if (drag_.dragging) {
        settling_ = true;
        // A finger held still has no speed left to hand to the glide when it lifts.
        if (!movedThisFrame_) drag_.velocity = 0;
        movedThisFrame_ = false;
        return;
    }
    // Unscaled time keeps the scrolling independent of the game's time scale.
    const float dt = gameObject().engine().time().unscaledDeltaTime();
    if (dt <= 0) return;
    // Snapping waits until the glide has slowed to a speed of 1 or less.
    if (inertia_ && std::fabs(drag_.velocity) > 1.0f) {
        scroll_ =
            drag_.glide(scroll_, dt, deceleration_, [this](float s) { return clampScroll(s); });
        return;
    }
    drag_.velocity = 0;
    if (snap_ && count_ > 0) {
        const float target = window_.snapOffset(scroll_, count_);
        const float step = target - scroll_;
        // Easing alone only approaches the target, so the last half unit is jumped to make the
        // equality test below succeed. Otherwise each frame covers dt * 12 of the distance, 0.6 at
        // dt 0.05, capped at 1 to prevent overshoot.
        if (std::fabs(step) < 0.5f)
            scroll_ = target;
        else
            scroll_ += step * std::min(1.0f, dt * 12.0f);
        if (scroll_ == target && settling_) {
            settling_ = false;
            // Copy: the handler may replace itself (a panel rebinding on a later opening).
            if (onSnapped_) {
                const SnapHandler h = onSnapped_;
                h(snapIndex());
            }
        }
    }
}

void ListView::readTemplate(const nlohmann::json& j, InstantiateContext&) {
    vertical_ = jsonBool(j, "vertical", true);
    // At least a layout unit per item, or a hostile file could ask for a million items in view.
    window_.itemExtent = std::max(1.0f, jsonFloat(j, "itemSize", window_.itemExtent));
    // Spacing may be negative, but the stride stays at least 1: items of 100 allow no less than
    // -99.
    window_.spacing = std::max(1.0f - window_.itemExtent, jsonFloat(j, "spacing", 0));
    window_.paddingStart = jsonFloat(j, "paddingStart", 0);
    window_.paddingEnd = jsonFloat(j, "paddingEnd", 0);
    snap_ = jsonBool(j, "snap", false);
    window_.snapCentre = jsonBool(j, "snapCentre", false);
    inertia_ = jsonBool(j, "inertia", true);
    deceleration_ = jsonFloat(j, "decelerationRate", deceleration_);
    count_ = std::max(0, jsonInt(j, "itemCount", 0));
    const std::string item = jsonString(j, "itemTemplate");
    if (!item.empty()) setItemTemplate(TemplateLibrary::instance().load(item));
}

}  // namespace engine::ui
