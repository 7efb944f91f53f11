/*
 * Keeps a toggle's state, checkmark and group in step. Clicks and both setters end in
 * Toggle::apply, which tells the group when a toggle turns on; the group then switches the others
 * off through setIsOn. Turning off does not call the group, so this exchange does not feed itself.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

void Toggle::apply(bool on, bool notify) {
    if (GameObject* c = checkmark_.get()) c->setActive(on);
    if (on == isOn_) return;
    isOn_ = on;
    // isOn_ is already set, and the group goes first: with A on, switching B on tells A's
    // listeners false before B's hear true. A's are told even when B changes without notification.
    if (on)
        if (ToggleGroup* g = group_.get()) g->turnedOn(this);
    if (notify) onValueChanged_.invoke(on);
}

void Toggle::setIsOn(bool on) {
    apply(on, true);
}
void Toggle::setIsOnWithoutNotify(bool on) {
    apply(on, false);
}

void Toggle::setGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.get()) old->remove(this);
    group_ = Handle<ToggleGroup>(g);
    if (g) {
        g->add(this);
        // A toggle that joins while on wins over members already on.
        if (isOn_) g->turnedOn(this);
    }
}

void Toggle::setCheckmark(GameObject* go) {
    checkmark_ = Handle<GameObject>(go);
    if (go) go->setActive(isOn_);
}

void Toggle::onEnable() {
    if (GameObject* c = checkmark_.get()) c->setActive(isOn_);
}

void Toggle::onDestroy() {
    if (ToggleGroup* g = group_.get()) g->remove(this);
}

void Toggle::onPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !interactable_ || !groupsAllowInteraction(gameObject())) return;
    ToggleGroup* g = group_.get();
    // In a group that must keep one on, clicking the one that is on changes nothing.
    if (isOn_ && g && !g->allowSwitchOff()) return;
    setIsOn(!isOn_);
}

void ToggleGroup::add(Toggle* t) {
    for (auto& h : toggles_)
        if (h.get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::remove(Toggle* t) {
    std::erase_if(toggles_, [t](const Handle<Toggle>& h) { return !h.get() || h.get() == t; });
}

void ToggleGroup::turnedOn(Toggle* on) {
    for (auto& h : toggles_)
        if (Toggle* t = h.get(); t && t != on && t->isOn()) t->setIsOn(false);
}

bool ToggleGroup::anyTogglesOn() const {
    return activeToggle() != nullptr;
}

Toggle* ToggleGroup::activeToggle() const {
    for (auto& h : toggles_)
        if (Toggle* t = h.get(); t && t->isOn()) return t;
    return nullptr;
}

// Ignores allowSwitchOff, which restrains only clicks.
void ToggleGroup::setAllTogglesOff() {
    for (auto& h : toggles_)
        if (Toggle* t = h.get()) t->setIsOn(false);
}

}  // namespace engine::ui
