// The main screen's UFO airdrop: it arrives at its first turning point (timer -1), flies between
// the two turning points for `airdropShow` s and leaves (timer -3), which sets the next arrival;
// tapping it is the screen's `m_CatufoBtn`. It also shows the speed-up effect while the airdrop's
// speed-up runs. It sits on the main screen's object beside UI_Main, whose scene fields it moves,
// and its timers belong to that panel.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/tween/Tween.h"

class UI_Main;

class UfoAirdrop : public engine::Behaviour {
public:
    static constexpr float kFlight = 2.0f;  // one crossing between the turning points

    explicit UfoAirdrop(UI_Main& main) : main_(main) {}

    // The endless flight between the turning points, paused until the UFO arrives.
    void makeFlight();
    void arrive();
    void leave();
    // Hides the UFO and pauses its flight.
    void hide();
    bool flying() const;
    // The speed-up effect shows exactly while AirdropGain is 5.
    void showSpeedUpEffect();

private:
    UI_Main& main_;
    engine::Tween flight_;
};
