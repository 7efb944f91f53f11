// The waiting indicator shown while a reply the player waits for is outstanding: a main layer
// that blocks input at once, and a spinning bubble only when the wait lasts beyond 1.5 s.
#pragma once

#include <limits>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Template.h"

class NetWait : public engine::Behaviour,
                public engine::ui::IBindable,
                public engine::LiveBehaviour<NetWait, engine::LiveWins::First> {
public:
    static constexpr float kBubbleDelay = 1.5f;

    static inline NetWait* const& mInstance = live_;
    static bool m_show;

    // Without an instance nothing happens. A show while shown only raises the time limit.
    static void ShowNetWait(bool show, float maxtime = std::numeric_limits<float>::max());

    void Show(float time);
    void Hide();
    bool bubbleShown() const { return IsTimeOut; }

    void describeRefs(engine::ui::RefBinder& b) override;

    engine::GameObject* MainObj = nullptr;
    engine::GameObject* BG = nullptr;
    engine::GameObject* QiPao = nullptr;

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    float TimeWait = 0;
    float TimeWaitMax = 1.0f;
    float TimeMax = std::numeric_limits<float>::max();
    bool IsTimeOut = false;
    engine::Tween tween;
};
