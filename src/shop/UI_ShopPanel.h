// The shop panel and its two kinds of rows: the cat tab (every cat of the table, paid by gold,
// diamonds or a video, or locked) and the privilege tab (income and price cards, bought in level
// order). The rules are ShopRules'; these classes only show them and pass the taps on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/base/BigGold.h"
#include "src/player/PlayerData.h"
#include "src/shop/ShopRules.h"
#include "src/ui/BasePanel.h"
#include "src/ui/CurrencyCounters.h"

struct catData;

class UI_ShopCatItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    void describeRefs(engine::ui::RefBinder& b) override;
    void ShowShopCatItem(const catData& m_data, const catData* m_MaxLvCatData, int32_t index);
    void ClickBuyBtn();

    engine::ui::Text *m_Level = nullptr, *m_PrivilegeValue = nullptr, *m_mName = nullptr,
                     *m_CostNum = nullptr, *m_UnLockText = nullptr;
    engine::ui::Image *m_CatIcon = nullptr, *m_BtnImage = nullptr;
    engine::GameObject *m_CostGoldIcon = nullptr, *m_CostDiamondIcon = nullptr,
                       *m_FreeImage = nullptr, *m_PrivilegeObj = nullptr, *m_CatPos = nullptr,
                       *m_LockMark = nullptr;
    engine::ui::Button* m_BuyBtn = nullptr;

    ShopPayType PayType = ShopPayType::UnLock;
    std::string m_CurrentPrice;
    int32_t m_index = -1;
    int32_t rowId() const { return rowId_; }

protected:
    void awake() override;

private:
    int32_t rowId_ = 0;
};

class UI_ShopPrivilegeItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    void describeRefs(engine::ui::RefBinder& b) override;
    void ShowUI(const Player::FunctionCard& m_data);
    void ClickBuyBtn();

    engine::ui::Text *m_name = nullptr, *m_Des = nullptr, *m_Percentage = nullptr,
                     *m_CostNum = nullptr, *m_ButtonDes = nullptr, *m_AlreadyHaveText = nullptr;
    engine::ui::Image *m_Icon = nullptr, *m_Card = nullptr, *m_BtnImage = nullptr;
    engine::ui::Button* m_BuyBtn = nullptr;
    engine::GameObject* m_CostObj = nullptr;
    int32_t cardId() const { return card_.CardTabId; }

protected:
    void awake() override;

private:
    Player::FunctionCard card_;
};

class UI_ShopPanel : public BasePanel,
                     public engine::ui::IBindable,
                     public engine::LiveBehaviour<UI_ShopPanel, engine::LiveWins::First> {
public:
    static inline UI_ShopPanel* const& mInstance = live_;

    void describeRefs(engine::ui::RefBinder& b) override;
    void OnEnter() override;

    void showPage(int page);  // 1 cats, 2 privileges
    void showCatList();
    void showCardList();
    void UpdateIndex(int32_t i);
    void refreshMoney();
    void clickClose();
    // Starts (or restarts) the advert cat's rest of what is left of adCarInterval.
    void armAdCatTimer();

    engine::ui::Text *m_Title = nullptr, *m_Text1 = nullptr, *m_Text2 = nullptr,
                     *m_GoldNum = nullptr, *m_DiamondNum = nullptr;
    engine::ui::Button* m_CloseBtn = nullptr;
    engine::ui::Toggle *m_Tog1 = nullptr, *m_Tog2 = nullptr;
    engine::GameObject *m_Item1 = nullptr, *m_Item2 = nullptr;
    engine::ui::ListView *m_CatList = nullptr, *m_CardList = nullptr;

    const catData* MaxLvCatData = nullptr;
    std::vector<const catData*> CatDataList;
    int32_t index = 0;
    int page = 1;

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void prepare();
    CurrencyCounters counters_;  // the cats keep earning while the shop is open
    bool catListInit_ = false, m_CardListInit = false;
};

void registerShopComponents();
