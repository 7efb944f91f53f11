/*
 * Feeds pointer events into the drag state: a press or a drag's beginning zeroes the speed, each
 * move shifts and clamps the offset, and the release keeps or drops the speed for gliding.
 */
#include "engine/ui/ScrollDrag.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

void DragScrolled::onPointerDown(PointerEventData&) {
    drag_.press();
}

void DragScrolled::onBeginDrag(PointerEventData&) {
    drag_.begin();
}

void DragScrolled::onDrag(PointerEventData& e) {
    const float moved = drag_.drag(scroll_, vertical_ ? e.delta.y : e.delta.x,
                                   gameObject().engine().time().unscaledDeltaTime());
    scroll_ = clampScroll(moved);
}

void DragScrolled::onEndDrag(PointerEventData&) {
    drag_.end(inertia_);
}

}  // namespace engine::ui
