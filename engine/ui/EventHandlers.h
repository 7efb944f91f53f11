// Pointer events and the handler interfaces components implement to receive them. The event
// system sends each event to the first component implementing the interface on the object under
// the pointer or on its nearest ancestor, like a click bubbling up to its button.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/LayoutMath.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

struct PointerEventData {
    int pointerId = 0;
    Point position;       // layout space
    Point delta;          // since the previous pointer event
    Point pressPosition;  // where the pointer went down
    bool dragging = false;
    GameObject* pointerEnter = nullptr;     // object under the pointer (topmost raycast target)
    GameObject* pointerPress = nullptr;     // object that took the press
    GameObject* pointerDrag = nullptr;      // object that takes the drag
    GameObject* rawPointerPress = nullptr;  // object hit at the press, before bubbling
    bool used = false;                      // a handler may mark the event as dealt with
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void onPointerDown(PointerEventData& e) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void onPointerUp(PointerEventData& e) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void onPointerClick(PointerEventData& e) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void onBeginDrag(PointerEventData& e) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void onDrag(PointerEventData& e) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void onEndDrag(PointerEventData& e) = 0;
};

}  // namespace engine::ui
