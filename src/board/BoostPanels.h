// The idle game's boost panels, each sold for diamonds or a rewarded advert: the income speed-up,
// auto-merge time, the UFO airdrop and the offline revenue collected on return. Their effects
// live in the main record (speed-up factor and seconds, auto-merge seconds and end, the UFO's
// income bonus, the waiting boxes); the main screen and the board read them from there.
//
// Every grant goes through Rewards (RewardGrant.h): a purchase is paid and granted in one stored
// change, an advert grants once per verified view from what the request captured. While an
// advert is on, the panel's buttons do not answer.
//
// Sections: shared, speed-up, auto merge, airdrop, offline revenue, registration.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

namespace Player {
class PlayerData;
}
struct airdropData;

// ---- shared ----

// A boost or reward panel: binds its buttons once and keeps them quiet while an advert plays.
class RewardPanel : public BasePanel, public engine::ui::IBindable {
protected:
    void bindClick(engine::ui::Button* button, void (RewardPanel::*fn)());
    template <class P>
    void bindClick(engine::ui::Button* button, void (P::*fn)()) {
        bindClick(button, static_cast<void (RewardPanel::*)()>(fn));
    }
    // Buttons answer again (a failed advert, or a new opening).
    void setBusy(bool busy);
    bool busy() const { return busy_; }

public:
    bool answering() const { return !busy_; }

protected:
    // Goes back one panel and lets auto merge go on.
    void closeBack();

private:
    bool busy_ = false;
    std::vector<engine::ui::Button*> buttons_;
};

// ---- speed-up ----

class UI_SpeedUpPanel : public RewardPanel {
public:
    static constexpr int32_t kPrice = 3;
    static constexpr int32_t kTitle = 40005, kDes = 40006, kDes1 = 40007, kFree = 40002;

    engine::ui::Text *m_Title = nullptr, *m_Des = nullptr, *m_Des1 = nullptr, *m_Price = nullptr,
                     *m_FreeText = nullptr, *m_SliderText = nullptr;
    engine::ui::Button *m_CloseBtn = nullptr, *m_GetBtn = nullptr, *m_FreeBtn = nullptr;
    engine::ui::Slider* m_Slider = nullptr;
    engine::ui::Text* m_GainText = nullptr;  // "×2": the factor, under the picture

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void ClickGetBtn();
    void clickFreeBtn();
    void ClickCloseBtn();
    void ShowTime(int64_t time);

    // The reward on the records: factor on, `speedUpTime` more seconds (purchases add up).
    static bool apply(Player::PlayerData& pd);
    // What follows a grant: both countdowns take the new time, the board its new gold pops.
    static void afterGrant();

protected:
    void awake() override;
};

// ---- auto merge ----

class UI_AutoPanel : public RewardPanel {
public:
    static constexpr int32_t kTitle = 40089, kTimeCaption = 40090, kFree = 40038, kFull = 40091;

    engine::ui::Text *m_Title = nullptr, *m_TimeText = nullptr, *m_Time = nullptr,
                     *m_DiamondBtnText = nullptr, *m_FreeBtnText = nullptr;
    engine::ui::Button *m_FreeBtn = nullptr, *m_DiamondBtn = nullptr, *m_CloseBtn = nullptr;
    engine::ui::Slider* m_Slider = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void clickDiamondBtn();
    void clickFreeBtn();
    void ClickCloseBtn();
    void ShowTime(int64_t time);

    // Seconds of auto merge that fit (limit × minutes per purchase).
    static int64_t capSeconds();
    static bool Full(const Player::PlayerData& pd);
    // One purchase on the records at `now` (Unix seconds); false at the cap (nothing changed).
    static bool apply(Player::PlayerData& pd, int64_t now);
    static void afterGrant();
    // At start-up: an end still ahead gives the remaining seconds and the countdown; an end
    // passed clears both. `owner` keeps the record following the countdown until this panel
    // first opens.
    static void resumeAtStart(BasePanel* owner);

protected:
    void awake() override;
};

// ---- airdrop ----

class UI_CatufoPanel : public RewardPanel {
public:
    static constexpr int32_t kTitle = 40001, kFree = 40002;
    static constexpr int32_t kBoxes = 4;

    engine::ui::Text *m_Title = nullptr, *m_Des = nullptr, *m_PriceDiamond = nullptr,
                     *m_FreeText = nullptr;
    engine::ui::Button *m_CloseBtn = nullptr, *m_GetBtn = nullptr, *m_FreeBtn = nullptr;
    engine::GameObject *m_BoxIcon = nullptr, *m_GoldIcon = nullptr;
    engine::ui::Text* m_GainText = nullptr;  // the income factor of the UFO bonus
    const airdropData* m_Data = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void ClickGetBtn();
    void clickFreeBtn();
    void ClickCloseBtn();

    // The drawn row's reward: four waiting boxes, or the UFO income bonus for a while.
    static void Grant(const airdropData& row);

protected:
    void awake() override;
};

// ---- offline revenue ----

class UI_OfflineRevenuePanel : public RewardPanel {
public:
    static constexpr int32_t kPrice = 10;
    static constexpr int32_t kTitle = 40060, kDes = 40061, kTriple = 40063, kDouble = 40064;

    engine::ui::Text *m_Title = nullptr, *m_Des = nullptr, *m_Gold = nullptr,
                     *m_CostDiamond = nullptr, *m_ButtonText1 = nullptr, *m_ButtonText2 = nullptr;
    engine::ui::Button *m_IncomeBtn = nullptr, *m_DoubleIncomeBtn = nullptr, *m_CloseBtn = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void clickIncomeBtn();
    void clickDoubleIncomeBtn();
    void ClickCloseBtn();

    // The reply's hook: the panel, or the gold at once when it cannot open.
    static void openOrCredit();

protected:
    void awake() override;

private:
    // Credits `factor` × the amount of this opening, at most once per opening.
    bool credit(int factor, int32_t price);
    void finish();

    std::string m_AllGold;  // the amount this opening pays out
    bool paid_ = true;
    bool burstDue_ = false;  // paid since the last finish: the coins are still to fly
};

// ---- registration ----

// Registers every boost and reward panel for the templates and fills the offline-revenue hook.
void registerBoostPanels();
