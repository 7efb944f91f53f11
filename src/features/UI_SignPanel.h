// The daily sign-in: one slot per day of the dailyCheckIn table, the days taken, and today's
// take buttons while the server says today can be taken. The server owns the cycle: taking
// sends SIGNIN and the diamonds are credited when its reply arrives; a video doubles them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/tables/dailyCheckInData.h"
#include "src/ui/BasePanel.h"
#include "src/ui/CurrencyCounters.h"

class UICurrencyCollect;

class UI_SignItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Text *m_Day = nullptr, *m_RewardDiamond = nullptr;
    engine::GameObject* m_GetObj = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void SetItem(int32_t m_itemTabId, int64_t m_showNum, int32_t m_getStat);
};

class UI_SignPanel : public BasePanel,
                     public engine::ui::IBindable,
                     public engine::LiveBehaviour<UI_SignPanel, engine::LiveWins::First> {
public:
    static inline UI_SignPanel* const& mInstance = live_;

    engine::ui::Text *m_GoldNum = nullptr, *m_DiamondNum = nullptr;
    engine::ui::Button *m_CloseBtn = nullptr, *m_SignBtn = nullptr, *m_DoubleRewardBtn = nullptr;
    std::vector<UI_SignItem*> m_SignGrid;
    engine::GameObject *m_Select = nullptr, *m_SignObj = nullptr, *m_Tips = nullptr;
    UICurrencyCollect* m_Effects = nullptr;
    // The take in flight: 1 plain, 2 doubled; 0 when none, so a repeated reply pays nothing.
    int32_t m_Type = 0;
    int32_t m_curIndex = 0;
    std::vector<dailyCheckInData> rows;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void ShowUI();
    void GetDiamond();
    void GetDoubleDiamond();
    void clickSignBtn();
    void clickDoubleRewardBtn();
    void ClickCloseBtn();
    // The server's answer to a take: credits by the take in flight and redraws.
    void onSignInReply(int32_t type);
    void onSignInRefused();

protected:
    void awake() override;
    void onDestroy() override;

private:
    void Credit(int32_t times);
    void Send(int32_t type);
    CurrencyCounters counters_;
};
