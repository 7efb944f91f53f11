// A scrolling view over one content rect larger than itself (long texts, short lists that need
// no recycling): drag to scroll, inertia after release, clamped at both ends. The content's
// anchored position is set from the scroll offset, so it should be anchored at the top (or left).
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/ScrollDrag.h"
#include "engine/ui/Template.h"

namespace engine::ui {

class ScrollRect : public Behaviour,
                   public ILayoutController,
                   public ITemplateReadable,
                   public IPointerDownHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    void setContent(RectTransform* content) { content_ = Handle<RectTransform>(content); }
    RectTransform* content() const { return content_.get(); }
    bool vertical() const { return vertical_; }
    void setVertical(bool v) { vertical_ = v; }
    void setInertia(bool i) { inertia_ = i; }
    void setDecelerationRate(float r) { deceleration_ = r; }

    float scrollOffset() const { return scroll_; }
    void setScrollOffset(float offset);
    float maxScroll() const;
    // 0 at the start, 1 at the end (1 when nothing needs scrolling).
    float normalizedPosition() const;
    void setNormalizedPosition(float n) { setScrollOffset(n * maxScroll()); }
    float velocity() const { return drag_.velocity; }

    void controlLayout(RectTransform& self) override;
    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;
    void onPointerDown(PointerEventData& e) override;
    void onBeginDrag(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;
    void onEndDrag(PointerEventData& e) override;

protected:
    void update() override;

private:
    float clamp(float s) const;

    Handle<RectTransform> content_;
    bool vertical_ = true;
    bool inertia_ = true;
    float deceleration_ = 0.135f;
    float scroll_ = 0;
    float viewport_ = 0;
    ScrollDrag drag_;
};

}  // namespace engine::ui
