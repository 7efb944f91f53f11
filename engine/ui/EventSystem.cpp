/*
 * Turns raw pointer positions into press, drag, release and click calls on UI handlers. Each
 * pointer id has a record that lasts between calls: pointerDown chooses the target objects,
 * pointerMove may turn the press into a drag, and pointerUp ends it with either a click or an end
 * of drag. Layout is brought up to date before each raycast. Targets are kept as handles, because
 * a handler may destroy objects between two steps.
 */
#include "engine/ui/EventSystem.h"

#include <cmath>
#include <string>

#include "engine/log/Log.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

EventSystem::EventSystem(UiSystem& ui) : ui_(ui) {}

void EventSystem::reportHandlerError(const char* what) {
    Log::exception(std::string("pointer handler: ") + what);
}

// Adds a record the first time an id is seen. Records stay after the release, which lets
// objectUnderPointer use the last position.
EventSystem::Pointer& EventSystem::pointer(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return p;
    pointers_.emplace_back();
    pointers_.back().id = id;
    return pointers_.back();
}

const EventSystem::Pointer* EventSystem::findPointer(int id) const {
    for (const auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

// Copies the handles into the raw pointers that handlers see. It is repeated after handlers have
// run, so that an object destroyed meanwhile is not passed on.
void EventSystem::refresh(PointerEventData& d, Pointer& ptr) {
    d.pointerPress = ptr.press.get();
    d.pointerDrag = ptr.drag.get();
    d.pointerEnter = ptr.enter.get();
}

void EventSystem::pointerDown(Point p, int id) {
    if (!enabled_) return;
    ui_.layout();
    Pointer& ptr = pointer(id);
    if (ptr.down) pointerUp(ptr.position, id);  // a lost release: finish the old press first
    ptr.down = true;
    ptr.position = p;
    PointerEventData& d = ptr.data;
    d = {};
    d.pointerId = id;
    d.position = p;
    d.pressPosition = p;
    GameObject* hit = ui_.raycast(p).gameObject;
    ptr.enter = Handle<GameObject>(hit);
    d.rawPointerPress = hit;

    GameObject* down = handlerObject<IPointerDownHandler>(hit);
    GameObject* click = handlerObject<IPointerClickHandler>(hit);
    // Without a down handler the press belongs to the click object, so pointerUp still has a
    // target for the release.
    ptr.press = Handle<GameObject>(down ? down : click);
    ptr.click = Handle<GameObject>(click);
    ptr.drag = Handle<GameObject>(handlerObject<IDragHandler>(hit));
    refresh(d, ptr);
    send<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.onPointerDown(d); });
}

void EventSystem::pointerMove(Point p, int id) {
    if (!enabled_) return;
    ui_.layout();
    Pointer& ptr = pointer(id);
    PointerEventData& d = ptr.data;
    d.delta = {p.x - ptr.position.x, p.y - ptr.position.y};
    d.position = p;
    ptr.position = p;
    ptr.enter = Handle<GameObject>(ui_.raycast(p).gameObject);
    // A pointer that is not pressed only updates its position and the object under it; no handler
    // is called.
    if (!ptr.down) return;
    refresh(d, ptr);

    if (!d.dragging) {
        const float dx = p.x - d.pressPosition.x, dy = p.y - d.pressPosition.y;
        const float scale = ui_.scaleFactor();
        // The distance is measured from the press point, so slow movement adds up. A move of 12 by
        // 16 is 20 long and counts as 10 at scale 0.5.
        if (std::sqrt(dx * dx + dy * dy) * scale < dragThreshold_) return;
        // Set even when nothing takes the drag, so such a press no longer ends in a click.
        d.dragging = true;
        send<IBeginDragHandler>(ptr.drag.get(), [&](IBeginDragHandler& h) { h.onBeginDrag(d); });
        refresh(d, ptr);
    }
    send<IDragHandler>(ptr.drag.get(), [&](IDragHandler& h) { h.onDrag(d); });
}

void EventSystem::pointerUp(Point p, int id) {
    Pointer& ptr = pointer(id);
    if (!ptr.down) return;
    ui_.layout();
    PointerEventData& d = ptr.data;
    d.delta = {p.x - ptr.position.x, p.y - ptr.position.y};
    d.position = p;
    ptr.position = p;
    // Cleared before the handlers run, so isPointerDown and isDragging already answer false inside
    // them.
    ptr.down = false;
    ptr.enter = Handle<GameObject>(ui_.raycast(p).gameObject);
    refresh(d, ptr);

    send<IPointerUpHandler>(ptr.press.get(), [&](IPointerUpHandler& h) { h.onPointerUp(d); });
    // Ask again: the release may have undone a press effect such as a shrunken button.
    ui_.layout();
    GameObject* under = ui_.raycast(p).gameObject;
    ptr.enter = Handle<GameObject>(under);
    refresh(d, ptr);
    // A press that turned into a drag is no click.
    if (!d.dragging) {
        GameObject* click = ptr.click.get();
        // Press and release must lead to the same click object: going from a button's label to its
        // icon still clicks, ending on its neighbour does not.
        if (click && handlerObject<IPointerClickHandler>(under) == click)
            send<IPointerClickHandler>(click,
                                       [&](IPointerClickHandler& h) { h.onPointerClick(d); });
    } else if (GameObject* dragGo = ptr.drag.get()) {
        // The handler asks for the object under the pointer: raycast again, the dragged object
        // has usually stopped catching rays by now.
        refresh(d, ptr);
        send<IEndDragHandler>(dragGo, [&](IEndDragHandler& h) { h.onEndDrag(d); });
    }
    d.dragging = false;
    ptr.press.reset();
    ptr.drag.reset();
    ptr.click.reset();
}

GameObject* EventSystem::objectAt(Point p) {
    ui_.layout();
    return ui_.raycast(p).gameObject;
}

// Casts a fresh ray at the last known position, so it notices objects that moved under a resting
// pointer.
GameObject* EventSystem::objectUnderPointer(int id) {
    const Pointer* ptr = findPointer(id);
    return ptr ? objectAt(ptr->position) : nullptr;
}

bool EventSystem::isPointerDown(int id) const {
    const Pointer* p = findPointer(id);
    return p && p->down;
}

bool EventSystem::isDragging(int id) const {
    const Pointer* p = findPointer(id);
    return p && p->down && p->data.dragging;
}

void EventSystem::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Disabling drops presses silently, with no release or end-of-drag call. A later pointerUp
    // then returns early, and after enabling again a new pointerDown is needed.
    if (!enabled) {
        for (auto& p : pointers_) {
            p.down = false;
            p.data.dragging = false;
            p.press.reset();
            p.drag.reset();
            p.click.reset();
        }
    }
}

}  // namespace engine::ui
