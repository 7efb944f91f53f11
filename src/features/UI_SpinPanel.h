// The lucky spin wheel: six reward slices in spin-table order. The server draws the result; the
// reply names the row, the wheel turns onto it and the reward pops up. Boxes and speed-ups are
// granted at once; gold and diamonds wait (the pending reward) until the panel closes, when the
// main screen credits them with its burst. A later spin before closing replaces the pending one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"
#include "src/ui/CurrencyCounters.h"

class UICurrencyCollect;
class UI_TurnControl;

class UI_SpinWeightItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Text *m_Des = nullptr, *m_Weight = nullptr;
    void describeRefs(engine::ui::RefBinder& b) override;
};

// The odds: one line per spin row with its weight as a percentage.
class UI_SpinWeightPanel : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Button* m_CloseBtn = nullptr;
    std::vector<UI_SpinWeightItem*> m_SpinWeightItems;
    void describeRefs(engine::ui::RefBinder& b) override;

protected:
    void start() override;
};

class UI_SpinPanel : public BasePanel,
                     public engine::ui::IBindable,
                     public engine::LiveBehaviour<UI_SpinPanel, engine::LiveWins::First> {
public:
    static inline UI_SpinPanel* const& mInstance = live_;

    engine::ui::Text *m_GoldNum = nullptr, *m_AllDiamondNum = nullptr, *m_FreeCount = nullptr,
                     *m_Time = nullptr, *m_RewardDes = nullptr, *m_DiamondNum = nullptr;
    std::vector<engine::ui::Text*> m_Names;   // m_Name0 … m_Name5
    std::vector<engine::ui::Image*> m_Icons;  // the slices' reward icons
    engine::ui::Image* m_RewardImage = nullptr;
    engine::ui::Button *m_WeightBtn = nullptr, *m_DiamondBtn = nullptr, *m_FreeBtn = nullptr,
                       *m_CloseBtn = nullptr, *m_GetRewardBtn = nullptr, *m_CloseAwardBtn = nullptr;
    engine::GameObject *m_AwardItemInfoObj = nullptr, *m_SpinWeightPanel = nullptr;
    // "Next free spin: …": shown only once this period's free spins are used up.
    engine::GameObject* m_TimeLine = nullptr;
    UICurrencyCollect *m_GoldEffectsObj = nullptr, *m_DiamondEffectsObj = nullptr;
    UI_TurnControl* m_Turn = nullptr;

    // The pending currency reward: m_type 0 gold, 1 diamonds, 3 none.
    int32_t m_type = 3;
    std::string m_RewardGold;
    int32_t m_RewardDiamond = 0;
    // A SPIN sent whose reply has not come: only that reply may turn the wheel.
    bool m_waiting = false;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void ShowUI();
    void BtnState(bool enabled);
    void clickDiamondBtn();
    void clickFreeBtn();
    void ClickCloseBtn();
    // The spin reply: the handler found the drawn row at position -targetIndex.
    void startWheel(int32_t targetIndex);
    void ShowAwardItemInfo();
    void GetRewardType(int32_t id);
    int32_t freeLeft() const;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void sendSpin(int32_t type);
    CurrencyCounters counters_;
};
