/*
 * Tracks a press from pointer down until pointer up, disabling or loss of the interactable flag,
 * and each of these steps ends in applyLook. The resting scale is saved when a press starts and
 * put back by whichever step ends it first; pressed_ makes sure that happens once. Clicks take a
 * separate path through click, which checks the state again.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

void Button::setInteractable(bool v) {
    interactable_ = v;
    if (!v && pressed_) {
        pressed_ = false;
        if (pressedScale_ != 1.0f) transform().setLocalScale(restScale_);
    }
    applyLook();
}

bool Button::isInteractable() const {
    return interactable_ && groupsAllowInteraction(gameObject());
}

Graphic* Button::targetGraphic() const {
    if (Graphic* g = target_.get()) return g;
    return gameObject().getComponent<Graphic>();
}

void Button::applyLook() {
    Graphic* g = targetGraphic();
    if (!g) return;
    // Refused input wins over a press, since a group above can switch off while pressed_ is still
    // true.
    if (!isInteractable())
        g->setTint(disabled_);
    else if (pressed_)
        g->setTint(pressedColor_);
    else
        g->setTint(Color::white());
}

void Button::onDisable() {
    if (pressed_ && pressedScale_ != 1.0f) transform().setLocalScale(restScale_);
    pressed_ = false;
    applyLook();
}

void Button::onPointerDown(PointerEventData&) {
    if (!isInteractable()) return;
    // A second down must not save the already scaled size: at 0.9, a rest of 1 would become 0.9.
    if (!pressed_ && pressedScale_ != 1.0f) {
        restScale_ = transform().localScale();
        transform().setLocalScale(restScale_ * pressedScale_);
    }
    pressed_ = true;
    applyLook();
}

void Button::onPointerUp(PointerEventData&) {
    if (pressed_ && pressedScale_ != 1.0f) transform().setLocalScale(restScale_);
    pressed_ = false;
    applyLook();
}

void Button::onPointerClick(PointerEventData&) {
    click();
}

void Button::click() {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    onClick_.invoke();
}

}  // namespace engine::ui
