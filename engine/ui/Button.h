// A clickable widget: runs its onClick listeners on a click while interactable (its own flag and
// every canvas group above), shows the press by tinting its target graphic and, when set, scaling
// itself, and takes its disabled tint while either its flag or a group above refuses input.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Signal.h"

namespace engine::ui {

class Button : public Behaviour,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    Signal<>& onClick() { return onClick_; }

    bool interactable() const { return interactable_; }
    void setInteractable(bool v);
    // Own flag and the canvas groups above.
    bool isInteractable() const;

    // The graphic tinted by the press; the object's own graphic unless set.
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* g) { target_ = Handle<Graphic>(g); }
    Color pressedColor() const { return pressedColor_; }
    void setPressedColor(Color c) { pressedColor_ = c; }
    Color disabledColor() const { return disabled_; }
    void setDisabledColor(Color c) { disabled_ = c; }
    // Scale while pressed (1: no change).
    float pressedScale() const { return pressedScale_; }
    void setPressedScale(float s) { pressedScale_ = s; }
    bool isPressed() const { return pressed_; }

    void onPointerDown(PointerEventData& e) override;
    void onPointerUp(PointerEventData& e) override;
    void onPointerClick(PointerEventData& e) override;

    // What a click does, for code and bots that press the button directly.
    void click();
    // Shows the current state again; canvas groups call it when they switch input on or off.
    void refreshLook() { applyLook(); }

protected:
    void onEnable() override { applyLook(); }
    void onDisable() override;

private:
    void applyLook();

    Signal<> onClick_;
    bool interactable_ = true;
    bool pressed_ = false;
    Handle<Graphic> target_;
    Color pressedColor_{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabled_{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale_ = 1.0f;
    Vec3 restScale_{1, 1, 1};
};

}  // namespace engine::ui
