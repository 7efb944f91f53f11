// A challenge ticket for a rewarded video, offered when the player has none left.
#pragma once

#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

class UI_GetChallengeCouponPanel : public BasePanel, public engine::ui::IBindable {
public:
    engine::ui::Text *m_Title = nullptr, *m_Tips = nullptr, *m_Num = nullptr, *m_BtnText = nullptr;
    engine::ui::Button *m_ReceiveBtn = nullptr, *m_CloseBtn = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void ClickReceiveBtn();
    void ClickCloseBtn();
    // The video was watched: one ticket (once per view, whether the panel is open or not).
    static void Ad();

protected:
    void awake() override;
};
