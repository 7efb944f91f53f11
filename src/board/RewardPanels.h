// The progress reward panels: a cat level reached for the first time (diamonds after an advert),
// a new player level (its gold and diamonds, doubled after an advert) and the shop's free
// upgrade (the bought cat, or a higher one after an advert). Each ends in exactly one payout:
// the advert's grant consumes the opening's claim, so a plain choice after it (or a second
// success) pays nothing more.
#pragma once

#include <cstdint>
#include <memory>
#include "engine/core/LiveObject.h"

#include "src/board/BoostPanels.h"
#include "src/ui/CurrencyCounters.h"

struct catData;
struct playerData;

class UI_GetCatPanel : public RewardPanel {
public:
    static constexpr int32_t kTitle = 40003, kExit = 40004, kFree = 40002;
    static constexpr float kCloseAfterBurst = 1.5f;

    engine::ui::Text *m_Title = nullptr, *m_Des = nullptr, *m_Award = nullptr,
                     *m_ExitText = nullptr, *m_FreeText = nullptr, *m_GoldNum = nullptr,
                     *m_DiamondNum = nullptr;
    engine::ui::Button *m_CloseBtn = nullptr, *m_ExitBtn = nullptr, *m_FreeBtn = nullptr;
    engine::GameObject *m_CatModel = nullptr, *m_EffectsObj = nullptr;
    const catData* m_Data = nullptr;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void ClickCloseBtn();
    void clickExitBtn();
    void clickFreeBtn();
    void Close();

protected:
    void awake() override;

    void onDestroy() override;

private:
    std::shared_ptr<bool> claimed_;
    CurrencyCounters counters_;
};

class UI_PlayerLvlPanel : public RewardPanel {
public:
    static constexpr int32_t kTitle = 40016, kGet = 40017, kFree = 40028;
    static constexpr const char* kSound = "levelup";

    engine::ui::Text *m_Title = nullptr, *m_Lvl = nullptr, *m_DiamondNum = nullptr,
                     *m_GoldNum = nullptr, *m_GetText = nullptr, *m_FreeText = nullptr,
                     *m_PosText = nullptr;
    engine::ui::Button *m_GetBtn = nullptr, *m_FreeBtn = nullptr, *m_CloseBtn = nullptr;
    engine::GameObject *m_PosObj = nullptr, *m_GoldObj = nullptr, *m_DiamondObj = nullptr;
    const playerData* m_Data = nullptr;  // the row of the level shown

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;
    void Show();
    // The level reached; opened at level 1, where no level-up leads, the first one (to level 2)
    // is shown as it will look, and its buttons pay nothing.
    static int32_t shownLevel();
    bool preview() const { return preview_; }

    void ClickGetBtn();
    void clickFreeBtn();
    void ClickCloseBtn();

    // Credits `factor` × the row's gold and diamonds (each only when above 0).
    static void pay(int64_t gold, int32_t diamond, int factor);

protected:
    void awake() override;

private:
    std::shared_ptr<bool> claimed_;
    bool preview_ = false;
};

class UI_FreeUpgradePanel
    : public RewardPanel,
      public engine::LiveBehaviour<UI_FreeUpgradePanel, engine::LiveWins::First> {
public:
    static constexpr int32_t kTitle = 40056, kTips = 40057, kFree = 40038;
    static inline UI_FreeUpgradePanel* const& mInstance = live_;

    engine::ui::Text *m_Title = nullptr, *m_Tips = nullptr, *m_FreeText = nullptr,
                     *m_CurrentName = nullptr, *m_CurrentLv = nullptr, *m_UpgradeName = nullptr,
                     *m_UpgradeLv = nullptr;
    engine::GameObject *m_CurrentModel = nullptr, *m_UpgradeModel = nullptr;
    engine::ui::Button *m_CloseBtn = nullptr, *m_FreeBtn = nullptr;
    int32_t m_currentCatid = 0, m_upgradeCatid = 0;

    void describeRefs(engine::ui::RefBinder& b) override;
    void ShowUI(int32_t CurrentCatId, int32_t UpgradeCatId);

    void ClickCloseBtn();
    void clickFreeBtn();

    // Queues the one box of this offer and rebuilds the board.
    static void queueBox(int32_t catId);

protected:
    void awake() override;
    void onDestroy() override;

private:
    std::shared_ptr<bool> claimed_ = std::make_shared<bool>(false);
};

void registerRewardPanels();
