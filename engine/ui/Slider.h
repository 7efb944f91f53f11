// A value between min and max shown by a fill rect; pointer press and drag set the value from the
// pointer's place along the slider.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Signal.h"

namespace engine::ui {

class RectTransform;

class Slider : public Behaviour, public IPointerDownHandler, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void setRange(float min, float max);
    float value() const { return value_; }
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float n);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool w);
    bool interactable() const { return interactable_; }
    void setInteractable(bool v) { interactable_ = v; }
    Direction direction() const { return direction_; }
    void setDirection(Direction d);

    // The rect stretched from the start to the value (anchors are set by the slider).
    void setFillRect(RectTransform* fill);
    Signal<float>& onValueChanged() { return onValueChanged_; }

    void onPointerDown(PointerEventData& e) override;
    void onDrag(PointerEventData& e) override;

private:
    void set(float v, bool notify);
    float clampValue(float v) const;
    void updateFill();
    void fromPointer(const PointerEventData& e);

    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    bool interactable_ = true;
    Direction direction_ = Direction::LeftToRight;
    Handle<RectTransform> fill_;
    Signal<float> onValueChanged_;
};

}  // namespace engine::ui
