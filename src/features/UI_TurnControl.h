// The wheel's turner: on a fixed step it speeds up linearly for half the spin and slows down
// for the other half, so it covers its total angle in AllTime seconds and stops on the target
// slice. The first spin of a wheel adds half a slice (the picture's slices start at an edge);
// later spins turn whole slices from the previous result plus ARound full turns.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/ui/Template.h"

class UI_TurnControl : public engine::Behaviour,
                       public engine::ui::ITemplateReadable,
                       public engine::LiveBehaviour<UI_TurnControl, engine::LiveWins::First> {
public:
    static constexpr float kFixedStep = 0.02f;
    static inline UI_TurnControl* const& mInstance = live_;

    // Editor values.
    int32_t ItemCount = 6;
    int32_t ARound = 5;
    float AllTime = 4.0f;
    bool isReverse = false;
    bool isAbs = false;
    bool isHaveIndex = false;

    // Run state.
    bool IsMove = false;
    int32_t Index = 0;
    int32_t LastIndex = 0;
    bool isStart = false;
    float oneAngel = 60;
    float Speed = 0;
    float Progress = 0;
    float AddTime = 0;
    float value = 0;

    // Called on the first step of a spin (the panel disables its buttons) and at its end.
    std::function<void()> onTurnStart;
    std::function<void()> onTurnEnd;

    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;
    // Starts turning onto slice -index (the target index as the spin reply gives it).
    void startTurn(int32_t targetIndex);
    // One fixed step; exposed so tests can walk the turn exactly.
    void fixedStep();
    // The total angle the current spin covers (degrees), known from its first step on.
    float totalAngle() const { return total_; }

protected:
    void update() override;

private:
    float carry_ = 0;
    float total_ = 0;
};
