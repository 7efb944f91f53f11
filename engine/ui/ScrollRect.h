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

class ScrollRect : public DragScrolled, public ILayoutController, public ITemplateReadable {
public:
    void setContent(RectTransform* content) { content_ = Handle<RectTransform>(content); }
    RectTransform* content() const { return content_.get(); }

    void setScrollOffset(float offset);
    float maxScroll() const;
    // 0 at the start, 1 at the end (1 when nothing needs scrolling).
    float normalizedPosition() const;
    void setNormalizedPosition(float n) { setScrollOffset(n * maxScroll()); }

    void controlLayout(RectTransform& self) override;
    void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) override;

protected:
    void update() override;

private:
    float clampScroll(float s) const override;

    Handle<RectTransform> content_;
    float viewport_ = 0;
};

}  // namespace engine::ui
