// The result of a map run: a win records the level (appended on its first win, marked perfect
// when every pearl was taken) and offers its diamonds, tripled for a rewarded video; a loss
// offers another try. The diamonds are granted once, by one of the two buttons.
#pragma once

#include <cstdint>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/player/PlayerData.h"
#include "src/ui/BasePanel.h"

class UICurrencyCollect;

class UI_BattleResultPanel
    : public BasePanel,
      public engine::ui::IBindable,
      public engine::LiveBehaviour<UI_BattleResultPanel, engine::LiveWins::First> {
public:
    static inline UI_BattleResultPanel* const& mInstance = live_;

    engine::ui::Text *m_Checkpoint = nullptr, *m_RewardDiamond = nullptr, *m_GoldNum = nullptr,
                     *m_DiamondNum = nullptr, *m_TipsText = nullptr, *m_WinText = nullptr,
                     *m_LoseText = nullptr;
    engine::GameObject *m_WinObj = nullptr, *m_LostObj = nullptr, *m_PfObj = nullptr,
                       *m_NoPfObj = nullptr, *m_PerfectObj = nullptr, *m_CloseClick = nullptr,
                       *m_EffectsWin = nullptr;
    engine::ui::Button *m_BackBtn = nullptr, *m_GetBtn = nullptr, *m_TripleRewardBtn = nullptr,
                       *m_AgainBtn = nullptr, *m_BackBtn1 = nullptr;
    engine::ui::Image* m_Bg = nullptr;
    UICurrencyCollect* m_EffectsObj = nullptr;

    // The record change and the diamonds due for a win of `mapId` (`perfect`: every pearl).
    static int32_t settleWin(Player::PlayMapInfo& info, int32_t mapId, bool perfect,
                             int32_t rewardDiamond);

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void ShowUI();
    void GetBtnClick();
    void TripleRewardBtnClick();
    void AgainBtnClick();
    void BackBtnClick();

    int32_t diamondsDue() const { return m_DiamondCount; }

protected:
    void awake() override;

private:
    void ShowWin();
    void ShowLose();
    void RefreshGold();
    void Grant(int32_t diamonds);
    void Close(float time);
    void toMain();

    int32_t m_DiamondCount = 0;
    int32_t CurrentMapid = 0;
    int32_t tmpMapid = 0;
    bool granted_ = false;  // this result's diamonds went out (or a button forfeited them)
};
