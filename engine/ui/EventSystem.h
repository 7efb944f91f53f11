// Pointer input for the interface: down / up / click, and begin-drag / drag / end-drag once the
// pointer has moved farther than the drag threshold from where it went down. Each event goes to
// the handler on the topmost raycast target under the pointer or on its nearest ancestor that
// implements the interface. Input comes in layout coordinates from the app or a bot script.
// A handler that throws is logged as an exception; the input state stays consistent.
#pragma once

#include <deque>
#include <exception>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class UiSystem;

class EventSystem {
public:
    explicit EventSystem(UiSystem& ui);

    void pointerDown(Point p, int pointerId = 0);
    void pointerMove(Point p, int pointerId = 0);
    void pointerUp(Point p, int pointerId = 0);

    // Distance in screen pixels the pointer must travel before a press becomes a drag; input
    // arrives in layout units, so it is compared through the canvas scale factor.
    float dragThreshold() const { return dragThreshold_; }
    void setDragThreshold(float pixels) { dragThreshold_ = pixels; }

    // Topmost raycast target under the pointer's last position (null when none).
    GameObject* objectUnderPointer(int pointerId = 0);
    GameObject* objectAt(Point p);
    bool isPointerDown(int pointerId = 0) const;
    bool isDragging(int pointerId = 0) const;
    // Input off (e.g. while a scene loads); a press in progress is cancelled.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

    // The object (itself or an ancestor) with an enabled component implementing T, or null.
    template <class T>
    static GameObject* handlerObject(GameObject* from);
    template <class T>
    static T* handlerOn(GameObject* go);

private:
    struct Pointer {
        int id = 0;
        bool down = false;
        Point position;
        PointerEventData data;
        Handle<GameObject> press, drag, click, enter;
    };
    Pointer& pointer(int id);
    static void reportHandlerError(const char* what);
    const Pointer* findPointer(int id) const;
    void refresh(PointerEventData& d, Pointer& ptr);
    template <class T, class Fn>
    void send(GameObject* go, Fn&& fn);

    UiSystem& ui_;
    std::deque<Pointer> pointers_;  // a handler may press another pointer: references must stay put
    float dragThreshold_ = 10.0f;
    bool enabled_ = true;
};

}  // namespace engine::ui

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

namespace engine::ui {

template <class T, class Fn>
void EventSystem::send(GameObject* go, Fn&& fn) {
    T* h = handlerOn<T>(go);
    if (!h) return;
    try {
        fn(*h);
    } catch (const std::exception& e) {
        reportHandlerError(e.what());
    } catch (...) {
        reportHandlerError("unknown exception");
    }
}

template <class T>
T* EventSystem::handlerOn(GameObject* go) {
    if (!go) return nullptr;
    T* first = go->getComponent<T>();
    if (!first) return nullptr;
    const auto usable = [](T* h) {
        auto* b = dynamic_cast<Behaviour*>(h);
        return !b || b->isActiveAndEnabled();
    };
    if (usable(first)) return first;
    for (T* h : go->getComponents<T>())
        if (usable(h)) return h;
    return nullptr;
}

template <class T>
GameObject* EventSystem::handlerObject(GameObject* from) {
    for (GameObject* go = from; go;) {
        if (handlerOn<T>(go)) return go;
        Transform* p = go->transform().parent();
        go = p ? &p->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace engine::ui
