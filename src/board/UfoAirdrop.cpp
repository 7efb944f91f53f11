/*
 * Keeps the UFO coming and going through two timers that set each other: arrive shows it and books
 * leave, leave hides it and books arrive. One tween, built once by makeFlight, is restarted and
 * paused along with this. hide alone books nothing and cancels no timer.
 */
#include "src/board/UfoAirdrop.h"

#include "engine/core/GameObject.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/PanelView.h"
#include "src/ui/TimerManager.h"

namespace {

using cats::panelview::show;

MyTimer::TimerManager* timerManager() {
    return GameManager::timerManager();
}

}  // namespace

void UfoAirdrop::makeFlight() {
    engine::GameObject* ufo = main_.m_CatufoObj;
    if (!ufo || !main_.m_Catufotargetpos) return;
    flight_ = engine::tween::localMoveX(
        ufo->transform(), main_.m_Catufotargetpos->transform().localPosition().x, kFlight);
    // Endless and never killed at an end, so arrive can restart the same tween; a round trip takes
    // two crossings, 4 s. The link ties it to the UFO object's life.
    flight_.setEase(engine::Ease::InOutQuad)
        .setLoops(-1, engine::LoopType::Yoyo)
        .setAutoKill(false)
        .setLink(ufo);
    flight_.pause();
}

void UfoAirdrop::arrive() {
    engine::GameObject* ufo = main_.m_CatufoObj;
    // Returning here books no timer, so the cycle stands still until arrive is called again.
    if (GameManager::PlayerData().guide != 1 || !ufo) return;
    // Placed before it is shown, because the last flight may have been paused anywhere between the
    // points.
    ufo->transform().setLocalPosition(main_.m_Catufobeginningpos
                                          ? main_.m_Catufobeginningpos->transform().localPosition()
                                          : ufo->transform().localPosition());
    show(ufo, true);
    if (flight_.valid()) flight_.restart();
    if (auto* timers = timerManager())
        timers->SetEventTimer(GameConfigData::mairdropShow, GameConfigData::airdropShow,
                              MyTimer::EventCallback(this, [this] { leave(); }), false);
}

void UfoAirdrop::leave() {
    hide();
    if (auto* timers = timerManager())
        timers->SetEventTimer(GameConfigData::mairdropInterval, GameConfigData::airdropInterval,
                              MyTimer::EventCallback(this, [this] { arrive(); }), false);
}

void UfoAirdrop::hide() {
    show(main_.m_CatufoObj, false);
    if (flight_.valid()) flight_.pause();
}

bool UfoAirdrop::flying() const {
    return main_.m_CatufoObj && main_.m_CatufoObj->activeSelf();
}

void UfoAirdrop::showSpeedUpEffect() {
    // Nothing watches AirdropGain, so this must be called again after it changes.
    show(main_.m_CatufoEffects, GameManager::PlayerData().AirdropGain == 5.0f);
}
