/*
 * Times a wait shown to the player: ShowNetWait starts or ends it through the live instance, and
 * update counts it, brings up the bubble and hides everything at the limit.
 */
#include "src/ui/NetWait.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

bool NetWait::m_show = false;

ENGINE_UI_REFS(NetWait, MainObj, BG, QiPao);

void NetWait::awake() {
    if (QiPao) {
        tween = engine::tween::localRotate(QiPao->transform(), 360.0f, 2.0f,
                                           engine::RotateMode::Relative);
        // Auto-kill is off because the same tween is paused and restarted for each wait.
        tween.setEase(engine::Ease::Linear).setLoops(-1).setUnscaled(true).setAutoKill(false);
        tween.pause();
        QiPao->setActive(false);
    }
    if (MainObj) MainObj->setActive(false);
}

void NetWait::onDestroy() {
    // The flag is shared, so a copy that is not live must not clear it.
    if (isLive()) {
        m_show = false;
    }
}

void NetWait::ShowNetWait(bool show, float maxtime) {
    if (!mInstance) return;
    if (show) {
        if (!m_show)
            mInstance->Show(maxtime);
        else if (maxtime > mInstance->TimeMax)
            mInstance->TimeMax = maxtime;
    } else if (m_show) {
        mInstance->Hide();
    }
}

void NetWait::Show(float time) {
    IsTimeOut = false;
    TimeWait = 0;
    TimeWaitMax = kBubbleDelay;
    TimeMax = time;
    if (MainObj) MainObj->setActive(true);
    m_show = true;
}

void NetWait::Hide() {
    if (IsTimeOut) {
        IsTimeOut = false;
        if (QiPao) QiPao->setActive(false);
        tween.pause();
    }
    if (MainObj) MainObj->setActive(false);
    m_show = false;
}

void NetWait::update() {
    // Only a shown indicator counts its wait; a hidden one must never pop the bubble up.
    if (!m_show || !isLive()) return;
    TimeWait += engine::Engine::instance().time().unscaledDeltaTime();
    if (!IsTimeOut && TimeWait >= TimeWaitMax) {
        // This flag means the bubble is up, not that TimeMax has passed.
        IsTimeOut = true;
        if (QiPao) QiPao->setActive(true);
        tween.restart();
    }
    // A limit of 1 s hides the layer before the bubble is due at 1.5 s.
    if (TimeWait >= TimeMax) Hide();
}
