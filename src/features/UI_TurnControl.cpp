/*
 * Turns its own transform about z onto a target slice. startTurn() only arms the run; update()
 * cuts frame time into fixed steps, and the first fixedStep() works out the angle, which the
 * following ones spread over a rising and falling speed.
 */
#include "src/features/UI_TurnControl.h"

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

void UI_TurnControl::readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext&) {
    ItemCount = props.value("ItemCount", ItemCount);
    ARound = props.value("ARound", ARound);
    AllTime = props.value("AllTime", AllTime);
    isReverse = props.value("isReverse", isReverse);
    isAbs = props.value("isAbs", isAbs);
    isHaveIndex = props.value("isHaveIndex", isHaveIndex);
}

void UI_TurnControl::startTurn(int32_t targetIndex) {
    Index = targetIndex;
    IsMove = true;
    value = 0;
    Speed = 0;
    Progress = 0;
}

void UI_TurnControl::update() {
    if (!IsMove) {
        carry_ = 0;
        return;
    }
    // Frames come at any rate; the turn runs on its own fixed step so every spin lands exactly.
    carry_ += gameObject().engine().time().unscaledDeltaTime();
    // IsMove is tested again because a step may end the turn in the middle of a long frame.
    while (IsMove && carry_ >= kFixedStep) {
        carry_ -= kFixedStep;
        fixedStep();
    }
}

void UI_TurnControl::fixedStep() {
    if (!IsMove) {
        value = Speed = Progress = 0;
        return;
    }
    if (ItemCount <= 0) ItemCount = 1;
    oneAngel = 360.0f / static_cast<float>(ItemCount);
    if (value == 0) {
        if (onTurnStart) onTurnStart();
        const float start = isHaveIndex ? 0.0f : static_cast<float>(ARound) * 360.0f;
        const float c = (isAbs || isStart) ? 0.0f : oneAngel * 0.5f;
        // With 6 slices and 5 rounds, a first spin to Index -2 covers 1800 + 120 - 30 = 1890
        // degrees. A next spin to -5 covers 1800 - 120 + 300 = 1980.
        if (!isReverse)
            total_ = start + oneAngel * LastIndex - (oneAngel * Index + c);
        else
            total_ = start - oneAngel * LastIndex + (oneAngel * Index + c);
        const float steps = AllTime / kFixedStep;
        // The mean angle per step: 4 s make 200 steps, so 1890 degrees give 9.45. Speed climbs by
        // 0.02 to 2 and falls back; its values add up to 101 + 99 = 200, which yields the whole
        // angle.
        value = total_ / steps;
        LastIndex = Index;
        AddTime = steps * 0.5f;
    }
    isStart = true;
    if (Progress < AddTime) {
        Speed += 2.0f / AddTime;
        Progress += 1;
    } else {
        Speed -= 2.0f / AddTime;
    }
    // Rounding may leave Speed just off zero, hence the margin. The state is cleared before the
    // callback, so a turn started there is kept.
    if (Speed <= 0.0001f) {
        IsMove = false;
        value = Speed = Progress = 0;
        if (onTurnEnd) onTurnEnd();
        return;
    }
    auto& t = transform();
    const float step = value * Speed;
    t.setLocalRotationZ(t.localRotationZ() + (isReverse ? -step : step));
}
