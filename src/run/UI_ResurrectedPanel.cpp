/*
 * Runs the revive offer as a race between the countdown and a video. It ends through Ad, which
 * revives the run, or through endOffer, which shows the result; both test IsGoOn and ended_ first,
 * so only one of them takes effect per offer. ShowUI clears all four flags each time the panel is
 * entered.
 */
#include "src/run/UI_ResurrectedPanel.h"

#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/rewards/RewardGrant.h"
#include "src/run/UI_ChallengePanel.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/PanelView.h"
#include "src/ui/TimerManager.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;

namespace {
constexpr int kTextGoOn = 40105;
}

ENGINE_UI_REFS(UI_ResurrectedPanel, m_Countdown, m_BtnText, m_GoOnBtn);

void UI_ResurrectedPanel::awake() {
    BasePanel::awake();
    if (m_GoOnBtn) m_GoOnBtn->onClick().addListener([this] { ClickGoOnBtn(); });
    setText(m_BtnText, uiText(kTextGoOn));
}

void UI_ResurrectedPanel::OnEnter() {
    BasePanel::OnEnter();
    ShowUI();
}

void UI_ResurrectedPanel::ShowUI() {
    IsGoOn = false;
    ended_ = false;
    watching_ = false;
    timedOut_ = false;
    // Written at once, so the text does not show the last offer's value until the first tick.
    setText(m_Countdown, Global::ShowTimeBySecond1(static_cast<double>(kCountdownSeconds)));
    if (auto* timers = GameManager::timerManager())
        timers->SetTimer(GameConfigData::mRelivenum, kCountdownSeconds,
                         MyTimer::CountdownCallback(
                             this, [this](int64_t left, int64_t id) { ShowTime(left, id); }));
}

void UI_ResurrectedPanel::ShowTime(int64_t time, int64_t) {
    // Ticks that arrive after the offer is settled must not change the text or end it again.
    if (IsGoOn || ended_) return;
    setText(m_Countdown, Global::ShowTimeBySecond1(static_cast<double>(time)));
    if (time > 0) return;
    if (watching_) {
        timedOut_ = true;
        return;
    }
    endOffer();
}

void UI_ResurrectedPanel::endOffer() {
    if (ended_ || IsGoOn) return;
    ended_ = true;
    UIManager::Instance().BackToLasePanel();
    if (UI_ChallengePanel* panel = UI_ChallengePanel::mInstance) panel->showResult();
}

void UI_ResurrectedPanel::ClickGoOnBtn() {
    // While a video plays, a further press must not start a second one.
    if (IsGoOn || ended_ || watching_) return;
    watching_ = true;
    engine::Handle<UI_ResurrectedPanel> self(this);
    Rewards::Advert(
        AdType::ChallengeResurrection,
        [self] {
            if (UI_ResurrectedPanel* p = self.get()) p->Ad();
        },
        [self] {
            UI_ResurrectedPanel* p = self.get();
            if (!p) return;
            // The video ended without its reward. Before zero the offer stays open and the button
            // works again; after zero the postponed end happens now.
            p->watching_ = false;
            if (p->timedOut_) p->endOffer();
        });
}

void UI_ResurrectedPanel::Ad() {
    if (IsGoOn || ended_) return;
    // Set before the panels change, so a tick or a late callback from here on finds the offer
    // settled.
    IsGoOn = true;
    watching_ = false;
    UIManager::Instance().BackToLasePanel();
    if (UI_ChallengePanel* panel = UI_ChallengePanel::mInstance) panel->Resurrected();
}
