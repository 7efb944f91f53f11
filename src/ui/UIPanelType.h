// Panel kinds (the UIForm table's row ids) and panel styles.
#pragma once

#include <cstdint>

// Numbers the panels so that UIManager::GetPanel can cast a kind straight to the row id it looks
// up. Changing a number would make that kind load another row's template, and a new kind needs an
// unused number with a row of its own.
enum class UIPanelType : int32_t {
    None = 0,
    MAINPANEL = 1,
    RANKPANEL = 2,
    TURNPANEL = 3,
    SHOPPANEL = 4,
    SELECTCATPANEL = 5,
    SIGNINPANEL = 6,
    TASKPANEL = 7,
    SETTINGPANEL = 8,
    SPEEDUPPANEL = 9,
    PLAYERLVLPANEL = 10,
    CATUFOPANEL = 11,
    GETCATPANEL = 12,
    TIMEPROPSPANEL = 13,
    OFFLINEREVENUEPANEL = 14,
    MAPPANEL = 15,
    SELECTMAPS = 16,
    BATTLERESULTPANEL = 17,
    FREEUPGRADEPANEL = 18,
    CHANGENAMEPANEL = 19,
    TUTORIAL = 20,
    NOTICEPANEL = 21,
    MAILPANEL = 22,
    SPINPANEL = 23,
    MAPRANKPANEL = 24,
    AUTOPANEL = 25,
    WORSHIPPANEL = 26,
    CHALLENGEPANEL = 27,
    RESURRECTEDPANEL = 28,
    CHALLENGERESULTPANEL = 29,
    GETCHALLENGECOUPONPANEL = 30,
};

enum class UIFormType : int32_t { Normal = 0, PopUp = 1 };
