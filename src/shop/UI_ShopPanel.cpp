// Sections: cat row, privilege row, panel.

#include "src/shop/UI_ShopPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Toggle.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/functionCardData.h"
#include "src/ui/TimerManager.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

namespace {

// Null slots are skipped here and in show(), so a template that leaves a part out still draws the
// rest.
void setText(engine::ui::Text* t, std::string s) {
    if (t) t->setText(std::move(s));
}
void show(engine::GameObject* go, bool on) {
    if (go) go->setActive(on);
}
// {0} in a language text.
std::string format0(std::string text, const std::string& value) {
    // Only the first {0} is replaced, so a text holding it twice keeps the second; "Lv.{0}" with
    // "3" gives "Lv.3", and a text without it comes back unchanged.
    if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, value);
    return text;
}
// Only the three results with a text of their own raise a tip. Bought, UpgradeOffer, AdStarted and
// Refused pass silently; the locked tip comes from the cat row's ClickBuyBtn.
void tipFor(ShopBuyResult r) {
    switch (r) {
        case ShopBuyResult::BoardFull:
            TopTips::ShowTopTips(ShopRules::kBoardFull);
            break;
        case ShopBuyResult::NoGold:
            TopTips::ShowTopTips(ShopRules::kNoGold);
            break;
        case ShopBuyResult::NoDiamonds:
            TopTips::ShowTopTips(ShopRules::kNoDiamonds);
            break;
        default:
            break;
    }
}

}  // namespace

// ---- cat row ------------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_ShopCatItem, m_Level, m_CatIcon, m_CostGoldIcon, m_CostDiamondIcon, m_FreeImage,
               m_PrivilegeValue, m_mName, m_BuyBtn, m_BtnImage, m_CostNum, m_UnLockText,
               m_PrivilegeObj, m_CatPos, m_LockMark);

void UI_ShopCatItem::awake() {
    if (m_BuyBtn) m_BuyBtn->onClick().addListener([this] { ClickBuyBtn(); });
}

// Draws one row from the table and the records, and is called both by the list renderer and by
// UpdateIndex. Without a top cat row it stops after the level text, since there is nothing to
// judge the rest by.
void UI_ShopCatItem::ShowShopCatItem(const catData& m_data, const catData* m_MaxLvCatData,
                                     int32_t index) {
    // The id is kept rather than a pointer to the row; ClickBuyBtn looks the row up again from it.
    rowId_ = m_data.ID;
    m_index = index;
    setText(m_Level, "Lv." + std::to_string(m_data.Lv));
    if (!m_MaxLvCatData) return;
    // A cat not reached yet shows as a dark outline with no name.
    const bool reached = m_data.Lv <= ShopRules::topLevel();
    setText(m_mName, reached ? uiText(m_data.Name) : "? ? ?");
    if (m_CatIcon) {
        m_CatIcon->setSprite(m_data.Icon);
        m_CatIcon->setColor(reached ? engine::Color{1, 1, 1, 1}
                                    : engine::Color{0.12f, 0.08f, 0.07f, 1});
    }
    show(m_LockMark, !reached);

    // The same row object is drawn again as its state changes, so everything the cases below
    // switch on or off is first put back. Without this a row that was locked would stay gray after
    // its cat is unlocked.
    if (m_BuyBtn) m_BuyBtn->setInteractable(true);
    if (m_BtnImage) m_BtnImage->setGray(false);
    setText(m_UnLockText, "");
    show(m_PrivilegeObj, false);
    show(m_FreeImage, false);
    show(m_CostGoldIcon, false);
    show(m_CostDiamondIcon, false);

    PayType = ShopRules::PayType(m_data);
    switch (PayType) {
        case ShopPayType::UnLock:
            if (m_BtnImage) m_BtnImage->setGray(true);
            if (m_BuyBtn) m_BuyBtn->setInteractable(false);
            setText(m_CostNum, "");
            setText(m_UnLockText, uiText(ShopRules::kLocked));
            break;
        case ShopPayType::Diamond:
            show(m_CostDiamondIcon, true);
            setText(m_CostNum, std::to_string(m_data.PriceDiamond));
            break;
        case ShopPayType::Free:
            setText(m_CostNum, uiText(ShopRules::kFree));
            show(m_FreeImage, true);
            break;
        case ShopPayType::Gold: {
            show(m_CostGoldIcon, true);
            // The cast drops the fraction: a reduction of 7.9 is shown as 7, and one of 0.5 still
            // shows the mark, with 0.
            const double reduction = GameManager::PlayerInfoData().CurrentPriceReduction();
            if (reduction > 0) {
                show(m_PrivilegeObj, true);
                setText(m_PrivilegeValue,
                        std::to_string(static_cast<int64_t>(reduction)) + uiText(ShopRules::kOff));
            }
            // A price that cannot be computed shows "-" and blocks the button; the reset above
            // opens it again on the next draw that finds a price.
            const auto price = ShopRules::currentPrice(m_data);
            m_CurrentPrice = price ? price->toString() : "";
            setText(m_CostNum, price ? Global::SetCurrencyShow(*price) : "-");
            if (!price && m_BuyBtn) m_BuyBtn->setInteractable(false);
            break;
        }
    }
}

// Buys through ShopRules and redraws only this row and the money. For a video purchase BuyCat
// returns AdStarted at once, and the callback does the wider redraw when the video ends.
void UI_ShopCatItem::ClickBuyBtn() {
    const auto* cats = TableWrapper<catData>::Instance;
    const catData* row = cats ? cats->GetData(rowId_) : nullptr;
    if (!row) return;
    // The pay type is worked out again at the tap, because the records may have changed since
    // PayType was stored by the last draw.
    if (ShopRules::PayType(*row) == ShopPayType::UnLock) {
        TopTips::ShowTopTips(ShopRules::kLocked);
        return;
    }
    // Copied before the purchase, since a list redraw during the call can give this row object
    // another index.
    const int32_t at = m_index;
    // The video's end may come after the panel closed: the panel is looked up then.
    const ShopBuyResult r = ShopRules::BuyCat(*row, [] {
        // The callback holds no pointer to the row or the panel. It also runs after a failed
        // video; armAdCatTimer then finds no rest left and returns, and the redraws just show the
        // unchanged state.
        if (UI_ShopPanel::mInstance) {
            UI_ShopPanel::mInstance->armAdCatTimer();
            UI_ShopPanel::mInstance->showCatList();
            UI_ShopPanel::mInstance->refreshMoney();
        }
    });
    tipFor(r);
    if (UI_ShopPanel::mInstance) {
        UI_ShopPanel::mInstance->UpdateIndex(at);
        UI_ShopPanel::mInstance->refreshMoney();
    }
}

// ---- privilege row ------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_ShopPrivilegeItem, m_name, m_Des, m_Percentage, m_CostNum, m_ButtonDes,
               m_AlreadyHaveText, m_Icon, m_Card, m_BuyBtn, m_BtnImage, m_CostObj);

void UI_ShopPrivilegeItem::awake() {
    if (m_BuyBtn) m_BuyBtn->onClick().addListener([this] { ClickBuyBtn(); });
}

void UI_ShopPrivilegeItem::ShowUI(const Player::FunctionCard& m_data) {
    // A copy, not a reference: showCardList sorts the card vector in place, so a reference into it
    // could come to mean another card by the time of the tap.
    card_ = m_data;
    const functionCardData& row = m_data.FunctionCarddata;
    setText(m_name, format0(uiText(row.Name), std::to_string(row.Lv)));
    setText(m_Des, format0(uiText(row.Description), std::to_string(row.Value)));
    setText(m_CostNum, Global::SetCurrencyShow(BigGold(row.PriceGold)));
    setText(m_Percentage, std::to_string(row.Value) + "%");
    if (m_Icon) m_Icon->setSprite(row.Icon);
    if (m_Card)
        m_Card->setSprite(row.Type == 1 ? "ui/shop/card_income.svg" : "ui/shop/card_discount.svg");
    // Undoes the AlreadyHave case, which hides the whole button, and the Lock case, which only
    // disables it. A row object can show a different card after each sort.
    if (m_BuyBtn) {
        m_BuyBtn->gameObject().setActive(true);
        m_BuyBtn->setInteractable(true);
    }
    setText(m_AlreadyHaveText, "");
    switch (static_cast<Player::ShopState>(m_data.State)) {
        case Player::ShopState::ReadyToBuy:
            show(m_CostObj, true);
            if (m_BtnImage) m_BtnImage->setGray(false);
            setText(m_ButtonDes, "");
            break;
        case Player::ShopState::Lock:
            show(m_CostObj, false);
            if (m_BuyBtn) m_BuyBtn->setInteractable(false);
            if (m_BtnImage) m_BtnImage->setGray(true);
            setText(m_ButtonDes, uiText(ShopRules::kLocked));
            break;
        case Player::ShopState::AlreadyHave:
            if (m_BuyBtn) m_BuyBtn->gameObject().setActive(false);
            setText(m_AlreadyHaveText, uiText(ShopRules::kOwned));
            break;
    }
}

void UI_ShopPrivilegeItem::ClickBuyBtn() {
    // The id comes from the copy made by the last draw, and buyCard decides by the records. Only a
    // bought card changes the order of the list, so only then is it sorted and drawn again; the
    // money is redrawn either way.
    const ShopBuyResult r = ShopRules::buyCard(card_.CardTabId);
    tipFor(r);
    if (UI_ShopPanel::mInstance) {
        if (r == ShopBuyResult::Bought) UI_ShopPanel::mInstance->showCardList();
        UI_ShopPanel::mInstance->refreshMoney();
    }
}

// ---- panel --------------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_ShopPanel, m_Title, m_Text1, m_Text2, m_GoldNum, m_DiamondNum, m_CloseBtn, m_Tog1,
               m_Tog2, m_Item1, m_Item2, m_CatList, m_CardList);

void UI_ShopPanel::awake() {
    BasePanel::awake();
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { clickClose(); });
    if (m_Tog1)
        m_Tog1->onValueChanged().addListener([this](bool on) {
            // The toggle being switched off reports a change too; it is ignored so that only the
            // one turned on picks the page.
            if (on) showPage(1);
        });
    if (m_Tog2)
        m_Tog2->onValueChanged().addListener([this](bool on) {
            if (on) showPage(2);
        });
    // Both renderers check the index against the current size, so a draw asked for with an
    // outdated count leaves the row alone instead of reading past the end.
    if (m_CatList)
        m_CatList->setItemRenderer([this](engine::GameObject& item, int i) {
            auto* view = item.getComponent<UI_ShopCatItem>();
            if (view && i >= 0 && i < static_cast<int>(CatDataList.size()))
                view->ShowShopCatItem(*CatDataList[static_cast<size_t>(i)], MaxLvCatData, i);
        });
    if (m_CardList)
        m_CardList->setItemRenderer([](engine::GameObject& item, int i) {
            auto* view = item.getComponent<UI_ShopPrivilegeItem>();
            // Read from the shop record at each draw, so the rows follow the order showCardList
            // has just sorted into that same vector.
            const auto& cards = GameManager::Shop().m_FunctionCard;
            if (view && i >= 0 && i < static_cast<int>(cards.size()))
                view->ShowUI(cards[static_cast<size_t>(i)]);
        });
    // Paired with the detach in onDestroy, which must come before the texts go away.
    counters_.attach(m_GoldNum, m_DiamondNum);
}

void UI_ShopPanel::start() {
    setText(m_Title, uiText(ShopRules::kTitle));
    setText(m_Text1, uiText(ShopRules::kCatsTab));
    setText(m_Text2, uiText(ShopRules::kPrivilegesTab));
}

void UI_ShopPanel::onDestroy() {
    counters_.detach();
    BasePanel::onDestroy();
}

// ShopData runs first because it pads the counters and rebuilds the cards that everything after it
// reads. CatDataList then holds pointers into the table itself, in the table's order, so it is
// valid only while that table stays loaded.
void UI_ShopPanel::prepare() {
    ShopRules::ShopData();
    MaxLvCatData = ShopRules::topRow();
    CatDataList.clear();
    if (const auto* cats = TableWrapper<catData>::Instance)
        for (const auto& [id, row] : cats->GetDictionary()) CatDataList.push_back(&row);
    index = 0;
    // index becomes the position of the first row whose level is the top row's AdCatLv: with
    // AdCatLv 5 and rows of levels 1, 2, 3, 4, 5 it is 4. It stays 0 when no row matches. The
    // first scroll and the rest timer both use it.
    if (MaxLvCatData) {
        for (size_t i = 0; i < CatDataList.size(); ++i)
            if (CatDataList[i]->Lv == MaxLvCatData->AdCatLv) {
                if (i > 0) index = static_cast<int32_t>(i);
                break;
            }
    }
    if (GameManager::PlayerInfoData().IsShowFreeCat) armAdCatTimer();
}

void UI_ShopPanel::OnEnter() {
    BasePanel::OnEnter();
    // Stays set while the shop is open; clickClose clears it.
    GameConfigData::stopAuto = true;
    prepare();
    // Set without notifying, since the listeners from awake would call showPage themselves, on top
    // of the call below.
    if (m_Tog1) m_Tog1->setIsOnWithoutNotify(true);
    if (m_Tog2) m_Tog2->setIsOnWithoutNotify(false);
    showPage(1);
    refreshMoney();
}

// Any value but 1 fills the card list, yet only 2 makes its page visible, so callers should pass 1
// or 2.
void UI_ShopPanel::showPage(int p) {
    page = p;
    show(m_Item1, p == 1);
    show(m_Item2, p == 2);
    if (p == 1)
        showCatList();
    else
        showCardList();
}

void UI_ShopPanel::showCatList() {
    if (!m_CatList) return;
    // The count goes in before the scroll, so that the index already exists in the list. The
    // scroll happens only on the first call; later redraws, after a purchase for example, keep the
    // place the player scrolled to.
    m_CatList->setItemCount(static_cast<int>(CatDataList.size()));
    if (!catListInit_) {
        catListInit_ = true;
        m_CatList->scrollToIndex(index);
    }
    m_CatList->refresh();
}

void UI_ShopPanel::showCardList() {
    auto& cards = GameManager::Shop().m_FunctionCard;
    // Sorts the shop record's own vector by state, then by id: (state 1, id 3), (0, 7), (0, 2)
    // become ids 2, 7, 3. This happens even without a list view.
    std::stable_sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        return a.State != b.State ? a.State < b.State : a.CardTabId < b.CardTabId;
    });
    if (!m_CardList) return;
    m_CardList->setItemCount(static_cast<int>(cards.size()));
    if (!m_CardListInit) {
        m_CardListInit = true;
        m_CardList->scrollToIndex(0);
    }
    m_CardList->refresh();
}

// Redraws one row in place without touching the rest of the list. A position with no row object is
// skipped, as the renderer draws it from current data when it gets one; -1 and indexes past the
// end are refused.
void UI_ShopPanel::UpdateIndex(int32_t i) {
    if (!m_CatList) return;
    if (auto* item = m_CatList->itemAt(i))
        if (auto* view = item->getComponent<UI_ShopCatItem>();
            view && i >= 0 && i < static_cast<int32_t>(CatDataList.size()))
            view->ShowShopCatItem(*CatDataList[static_cast<size_t>(i)], MaxLvCatData, i);
}

void UI_ShopPanel::refreshMoney() {
    counters_.redraw();
}

// Does nothing when no rest is left, so callers need not check first. The time is what remains,
// not the full interval: with 300 seconds of rest and 100 gone, the timer gets 200.
void UI_ShopPanel::armAdCatTimer() {
    auto* timers = GameManager::timerManager();
    const double left = ShopRules::adCatRestLeft();
    if (!timers || left <= 0) return;
    timers->SetEventTimer(GameConfigData::mAdCatInterval, static_cast<float>(left),
                          MyTimer::EventCallback(this,
                                                 [this] {
                                                     // The rest is ended in the records first, because
                                                     // the redraws that follow take the row's pay type
                                                     // from them.
                                                     ShopRules::adCatRested();
                                                     UpdateIndex(index);
                                                     showCatList();
                                                 }),
                          false);
}

void UI_ShopPanel::clickClose() {
    UIManager::Instance().BackToLasePanel();
    GameConfigData::stopAuto = false;
}

// Each string is the name its type is registered under, so a renamed class needs its string and
// the users of that name changed together.
void registerShopComponents() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<UI_ShopPanel>("UI_ShopPanel");
    ComponentRegistry::registerType<UI_ShopCatItem>("UI_ShopCatItem");
    ComponentRegistry::registerType<UI_ShopPrivilegeItem>("UI_ShopPrivilegeItem");
}
