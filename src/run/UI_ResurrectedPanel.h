// The revive offer after a lost challenge: a rewarded video puts the cat back on the chain; the
// 3-second countdown, or a video that fails, leaves it at the result. A video outlasts the
// countdown, so its zero waits while one plays and the video's answer decides.
#pragma once

#include <cstdint>

#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

class UI_ResurrectedPanel : public BasePanel, public engine::ui::IBindable {
public:
    static constexpr int64_t kCountdownSeconds = 3;

    engine::ui::Text *m_Countdown = nullptr, *m_BtnText = nullptr;
    engine::ui::Button* m_GoOnBtn = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void ShowUI();
    void ShowTime(int64_t time, int64_t id);
    void ClickGoOnBtn();
    // The video was watched: the revive, once per offer.
    void Ad();

    bool goingOn() const { return IsGoOn; }

protected:
    void awake() override;

private:
    void endOffer();

    bool IsGoOn = false;     // the revive was granted: the countdown no longer counts
    bool ended_ = false;     // the offer is over: a late video grants nothing
    bool watching_ = false;  // a video plays
    bool timedOut_ = false;  // the countdown reached zero while it played
};
