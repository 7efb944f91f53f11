// The tasks panel: daily missions on one tab, achievements on the other, each row with its
// progress and, once finished, a button that takes its reward. Progress is counted elsewhere
// (TaskProgress); this panel only turns a finished record into a taken one.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/player/PlayerData.h"
#include "src/ui/BasePanel.h"
#include "src/ui/CurrencyCounters.h"

class UICurrencyCollect;
struct missionAndAchievementData;

class UI_TaskPanel : public BasePanel,
                     public engine::ui::IBindable,
                     public engine::LiveBehaviour<UI_TaskPanel, engine::LiveWins::First> {
public:
    static inline UI_TaskPanel* const& mInstance = live_;

    engine::ui::Text *m_GoldNum = nullptr, *m_DiamondNum = nullptr;
    engine::ui::Button* m_CloseBtn = nullptr;
    engine::ui::Toggle *m_Tog1 = nullptr, *m_Tog2 = nullptr;
    engine::GameObject *m_TogRedpoint1 = nullptr, *m_TogRedpoint2 = nullptr;
    engine::GameObject *m_Item1 = nullptr, *m_Item2 = nullptr;  // the two pages
    engine::ui::ListView *m_List1 = nullptr, *m_List2 = nullptr;
    UICurrencyCollect *m_GoldEffectsObj = nullptr, *m_DiamondEffectsObj = nullptr;

    std::vector<Player::missionAndAchievement> m_DailyTask, m_AchievementTask;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void ClickTogEvent(engine::GameObject* _go, bool _val);
    void UpdateScrollData();   // daily list: sort and redisplay
    void UpdateScrollData1();  // achievement list
    bool CheckMissionRedPoint() const;
    bool CheckAchievementRedPoint() const;

    // Takes the reward of a finished record of the kind (1 daily, 2 achievement); false when no
    // record with that id is waiting (already taken, a repeated press), and nothing is paid.
    bool takeReward(int32_t id, int32_t type);
    void ClickCloseBtn();

protected:
    void awake() override;
    void onDestroy() override;

private:
    void split();
    void redisplay(std::vector<Player::missionAndAchievement>& list, engine::ui::ListView* view,
                   bool& inited, int32_t type);
    void saveLater();
    bool inited1_ = false, m_Inited2 = false;
    CurrencyCounters counters_;
};

// One row of either tab. The achievement row has no currency icons and pays diamonds.
class UI_TaskItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    engine::ui::Image* m_Icon = nullptr;
    engine::ui::Text *m_nName = nullptr, *m_Des = nullptr, *m_Text = nullptr, *m_BtnText = nullptr,
                     *m_CostNum = nullptr;
    engine::ui::Slider* m_Slider = nullptr;
    engine::ui::Button* m_GetBtn = nullptr;
    engine::GameObject *m_GetObj = nullptr, *m_AlreadyReceiveIcon = nullptr, *m_GoldIcon = nullptr,
                       *m_DiamondIcon = nullptr;
    int32_t m_Currencytype = 0;  // CurrencyType: 0 gold, 1 diamonds
    int32_t m_CurrencyNum = 0;
    int32_t m_Id = 0;

    void describeRefs(engine::ui::RefBinder& b) override;
    virtual void ShowItem(const Player::missionAndAchievement& _data);
    virtual void ClickGetBtn();

protected:
    void awake() override;
    void showState(int32_t state);
    void Progress(int32_t done, int32_t goal);
};

class UI_AchievementItem : public UI_TaskItem {
public:
    void ShowItem(const Player::missionAndAchievement& _data) override;
    void ClickGetBtn() override;
};
