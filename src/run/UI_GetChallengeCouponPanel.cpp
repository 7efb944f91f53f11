/*
 * Trades a watched video for one more challenge ticket, counted in adNumber and saved at once. The
 * grant is static and stands apart from closing the panel, so it needs no live panel when the
 * video ends.
 */
#include "src/run/UI_GetChallengeCouponPanel.h"

#include "engine/ui/Button.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/rewards/RewardGrant.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;

namespace {
constexpr int kTextTitle = 40092, kTextTips = 40093, kTextClaim = 40033;
}

ENGINE_UI_REFS(UI_GetChallengeCouponPanel, m_Title, m_Tips, m_Num, m_BtnText, m_ReceiveBtn,
               m_CloseBtn);

void UI_GetChallengeCouponPanel::awake() {
    BasePanel::awake();
    if (m_ReceiveBtn) m_ReceiveBtn->onClick().addListener([this] { ClickReceiveBtn(); });
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
    setText(m_Title, uiText(kTextTitle));
    setText(m_Tips, uiText(kTextTips));
    setText(m_Num, "x1");
    setText(m_BtnText, uiText(kTextClaim));
}

void UI_GetChallengeCouponPanel::ClickReceiveBtn() {
    // The video may end after this panel is destroyed; the handle then yields null where a
    // captured `this` would dangle.
    engine::Handle<UI_GetChallengeCouponPanel> self(this);
    Rewards::Advert(AdType::ChallengeGetFreeNum, [self] {
        Ad();
        UI_GetChallengeCouponPanel* p = self.get();
        // Goes back only while this panel is still the current one; otherwise the call would act
        // on whatever panel has taken its place.
        if (p && UIManager::Instance().current() == p) UIManager::Instance().BackToLasePanel();
    });
}

void UI_GetChallengeCouponPanel::ClickCloseBtn() {
    if (UIManager::Instance().current() == this) UIManager::Instance().BackToLasePanel();
}

void UI_GetChallengeCouponPanel::Ad() {
    auto& info = GameManager::PlayMapInfoData();
    info.adNumber += 1;
    Global::PlayerInfo();
    JsonHelper::Save(CacheKey::PlayerMapInfo, info);
    // The hook is optional and runs after the count has gone up, so the line can show the new
    // number.
    if (auto refresh = GameHooks::instance().refreshChallengeLine) refresh();
}
