// The main screen's red points: sign-in, tasks and the side menu over both of them, the spin
// wheel, notices, worship and mail, each shown by its own rule. It sits on the main screen's
// object beside UI_Main, whose scene fields (`m_SigninRedPoint` ...) it shows and hides.
#pragma once

#include "engine/core/Behaviour.h"

class UI_Main;

class RedPoints : public engine::Behaviour {
public:
    explicit RedPoints(UI_Main& main) : main_(main) {}

    // Sign-in (today's reward waits), tasks (one can be taken) and the side menu over them.
    void refreshMenu();
    // From the unlock level on: free turns are left. Below it the point is left as it is.
    void refreshSpin();
    // Some worship row names the highest cat level reached.
    void refreshWorship();
    // The notice table changed size since the count was stored: shown, and the count stored.
    void refreshNotices();
    void showMail(bool on);

private:
    UI_Main& main_;
};
