// A recycling list: shows `itemCount` items along one axis but only ever makes as many item
// objects as fit in the viewport plus one, handing each to the item callback with the index it
// shows now. Dragging scrolls it, with inertia after release and optional snapping to items:
// to the start of the view, or to its middle for a carousel, which reports the item it comes to
// rest on after the finger moved it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/LayoutMath.h"
#include "engine/ui/ScrollDrag.h"
#include "engine/ui/Template.h"

namespace engine::ui {

class ListView : public DragScrolled, public ILayoutController, public ITemplateReadable {
public:
    using ItemFactory = std::function<GameObject*(Transform* parent)>;
    using ItemRenderer = std::function<void(GameObject& item, int index)>;
    using SnapHandler = std::function<void(int index)>;

    ListWindow& window() { return window_; }
    const ListWindow& window() const { return window_; }
    void setSnap(bool s) { snap_ = s; }
    void setSnapCentre(bool c) { window_.snapCentre = c; }
    // Called once each time a snapping view settles on an item after a drag or a glide (not
    // after setScrollOffset / scrollToIndex, which place it without moving it).
    void setSnapHandler(SnapHandler h) { onSnapped_ = std::move(h); }
    // The item the view rests on, or is snapping to.
    int snapIndex() const { return window_.nearestIndex(scroll_, count_); }

    void setItemFactory(ItemFactory f) { factory_ = std::move(f); }
    void setItemTemplate(std::shared_ptr<const Template> tpl);
    void setItemRenderer(ItemRenderer r) { renderer_ = std::move(r); }

    int itemCount() const { return count_; }
    // Every shown item is handed to the renderer again.
    void setItemCount(int count);
    void refresh();

    void setScrollOffset(float offset);
    // Places the item where snapping rests it.
    void scrollToIndex(int index);
    ListWindow::Range visibleRange() const;
    // Item objects made so far (shown or waiting for reuse).
    int createdItemCount() const { return static_cast<int>(items_.size()); }
    // The object showing `index`, or null when it is not in view.
    GameObject* itemAt(int index) const;

    void onDrag(PointerEventData& e) override;
    void controlLayout(RectTransform& self) override;
    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;

protected:
    void update() override;

private:
    struct Item {
        Handle<GameObject> go;
        int index = -1;
    };
    void place(GameObject& go, int index);
    void layoutItems(bool rerender);
    float clampScroll(float s) const override;

    ListWindow window_;
    bool snap_ = false;
    bool settling_ = false;  // moved by the finger since the last rest
    int pendingIndex_ = -1;
    bool movedThisFrame_ = false;  // placed by scrollToIndex, settled at the next layout
    SnapHandler onSnapped_;
    int count_ = 0;
    bool rerender_ = false;
    ItemFactory factory_;
    ItemRenderer renderer_;
    std::vector<Item> items_;
};

}  // namespace engine::ui
