// On/off widgets. A toggle flips on click and tells its listeners; in a group at most one is on
// (exactly one unless the group allows switching off). The checkmark object shows while on.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Signal.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class ToggleGroup;

class Toggle : public Behaviour, public IPointerClickHandler {
public:
    bool isOn() const { return isOn_; }
    // Listeners hear only real changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    Signal<bool>& onValueChanged() { return onValueChanged_; }

    bool interactable() const { return interactable_; }
    void setInteractable(bool v) { interactable_ = v; }
    void setGroup(ToggleGroup* group);
    ToggleGroup* group() const { return group_.get(); }
    void setCheckmark(GameObject* go);

    void onPointerClick(PointerEventData& e) override;

protected:
    void onEnable() override;
    void onDestroy() override;

private:
    friend class ToggleGroup;
    void apply(bool on, bool notify);

    bool isOn_ = false;
    bool interactable_ = true;
    Handle<ToggleGroup> group_;
    Handle<GameObject> checkmark_;
    Signal<bool> onValueChanged_;
};

class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void setAllowSwitchOff(bool v) { allowSwitchOff_ = v; }
    bool anyTogglesOn() const;
    Toggle* activeToggle() const;
    void setAllTogglesOff();

private:
    friend class Toggle;
    void add(Toggle* t);
    void remove(Toggle* t);
    void turnedOn(Toggle* t);

    bool allowSwitchOff_ = false;
    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace engine::ui
