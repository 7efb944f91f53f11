// The result of a challenge: how far the cat got, the diamonds of the markers passed (granted
// as soon as it shows) and, when the cat reached the chain's last node, the next stage or level.
#pragma once

#include <cstdint>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

struct challengeData;
namespace engine::ui {
class Slider;
}

class UI_ChallengeResultPanel
    : public BasePanel,
      public engine::ui::IBindable,
      public engine::LiveBehaviour<UI_ChallengeResultPanel, engine::LiveWins::First> {
public:
    static inline UI_ChallengeResultPanel* const& mInstance = live_;

    engine::ui::Text *m_Title = nullptr, *m_Length = nullptr, *m_Value = nullptr,
                     *m_RewardText = nullptr, *m_Reward = nullptr, *m_BtnText = nullptr;
    engine::ui::Slider* m_Slider = nullptr;
    engine::ui::Button *m_OkBtn = nullptr, *m_CloseBtn = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    // `reached` of `nodes`, `rewardDiamond` markers, the run's level row (null: none).
    void Show(int32_t reached, int32_t nodes, int32_t rewardDiamond, const challengeData* level);
    void ClickOkBtn();

    int32_t diamondsGranted() const { return granted_; }

protected:
    void awake() override;

private:
    int32_t granted_ = 0;
};
