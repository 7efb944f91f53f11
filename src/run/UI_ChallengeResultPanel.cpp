/*
 * Turns the figures of a finished challenge into its result screen and pays them out. Show takes
 * the percentage, the bar value and the diamonds from a single rewardFor call, so text, slider and
 * payout agree; it then grants the diamonds, advances the stage and saves the progress. Nothing in
 * it remembers an earlier call, so a caller has to call it once per run or the diamonds go out
 * again. Both buttons end in ClickOkBtn, which resets the run's panel and returns to the main
 * panel.
 */
#include "src/run/UI_ChallengeResultPanel.h"

#include <sstream>

#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/run/ChallengeRun.h"
#include "src/run/UI_ChallengePanel.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::format;
using cats::panelview::setText;

namespace {
constexpr int kTextTitle = 40097, kTextReward = 40098, kTextOk = 40099, kTextLevel = 40111;
}

ENGINE_UI_REFS(UI_ChallengeResultPanel, m_Title, m_Length, m_Value, m_RewardText, m_Reward,
               m_BtnText, m_Slider, m_OkBtn, m_CloseBtn);

void UI_ChallengeResultPanel::awake() {
    BasePanel::awake();
    m_needAnimation = false;
    if (m_OkBtn) m_OkBtn->onClick().addListener([this] { ClickOkBtn(); });
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickOkBtn(); });
    setText(m_Title, uiText(kTextTitle));
    setText(m_RewardText, uiText(kTextReward));
    setText(m_BtnText, uiText(kTextOk));
}

void UI_ChallengeResultPanel::Show(int32_t reached, int32_t nodes, int32_t rewardDiamond,
                                   const challengeData* level) {
    auto& info = GameManager::PlayMapInfoData();
    // The heading is composed before advanceStage changes the same record below, so it names the
    // level and stage just played and not the next one.
    setText(m_Length, format(uiText(kTextLevel), {std::to_string(info.challengenLv),
                                                  std::to_string(info.challengenCp)}));
    const cats::challenge::Reward r = cats::challenge::rewardFor(reached, nodes, rewardDiamond);
    std::ostringstream v;
    v << r.percent << '%';
    setText(m_Value, v.str());
    if (m_Slider) m_Slider->setValue(r.slider);
    setText(m_Reward, "x" + std::to_string(r.diamonds));
    granted_ = r.diamonds;
    // With no marker passed nothing is granted, yet the stage update and the save below still run.
    if (r.diamonds > 0) Global::AddDiamond(r.diamonds);
    cats::challenge::advanceStage(info, level, reached, nodes);
    Global::PlayerInfo();
    // Saved last, so the stored record already holds the stage that advanceStage set.
    JsonHelper::Save(CacheKey::PlayerMapInfo, info);
}

void UI_ChallengeResultPanel::ClickOkBtn() {
    if (UIManager::Instance().current() != this) return;  // a second press while leaving
    if (UI_ChallengePanel::mInstance) UI_ChallengePanel::mInstance->ResetState();
    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL, true);
    if (auto refresh = GameHooks::instance().refreshMainScreen) refresh();
}
