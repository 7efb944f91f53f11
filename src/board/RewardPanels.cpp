// Sections: get-cat, level-up, free upgrade.

#include "src/board/RewardPanels.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/base/GameHooks.h"
#include "src/board/BoardArt.h"
#include "src/board/UI_GridPanel.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/rewards/RewardGrant.h"
#include "src/sound/SoundManager.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/playerData.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

namespace {

Player::PlayerData& Pd() {
    return GameManager::PlayerData();
}
using cats::panelview::setText;
using cats::panelview::show;
// Null when the table is not loaded or has no such row, so callers must check.
const catData* CatRow(int32_t id) {
    const auto* t = TableWrapper<catData>::Instance;
    return t ? t->GetData(id) : nullptr;
}
// Empties the holder first, so repeated calls leave one model rather than a pile. The loop ends
// only because destroyImmediate removes the child at once; a deferred destroy would leave
// childCount unchanged.
void PutModel(engine::GameObject* holder, int32_t catId) {
    if (!holder) return;
    while (holder->transform().childCount() > 0)
        engine::destroyImmediate(&holder->transform().child(0)->gameObject());
    cats::board::art::LoadModel(catId, &holder->transform());
}

}  // namespace

// ---- get-cat ---------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_GetCatPanel, m_Title, m_Des, m_Award, m_ExitText, m_FreeText, m_GoldNum,
               m_DiamondNum, m_CloseBtn, m_ExitBtn, m_FreeBtn, m_CatModel, m_EffectsObj);

void UI_GetCatPanel::awake() {
    BasePanel::awake();
    setText(m_Title, uiText(kTitle));
    setText(m_ExitText, uiText(kExit));
    setText(m_FreeText, uiText(kFree));
    bindClick(m_CloseBtn, &UI_GetCatPanel::ClickCloseBtn);
    bindClick(m_ExitBtn, &UI_GetCatPanel::clickExitBtn);
    bindClick(m_FreeBtn, &UI_GetCatPanel::clickFreeBtn);
    // Paired with the detach in onDestroy, which comes before the base teardown.
    counters_.attach(m_GoldNum, m_DiamondNum);
}

void UI_GetCatPanel::onDestroy() {
    counters_.detach();
    RewardPanel::onDestroy();
}

void UI_GetCatPanel::OnEnter() {
    BasePanel::OnEnter();
    setBusy(false);
    // A fresh flag for each opening. Advert callbacks hold their own share of it, so it outlives
    // the panel, and a late callback from an earlier opening cannot mark this one as claimed.
    claimed_ = std::make_shared<bool>(false);
    show(m_EffectsObj, false);
    if (m_FreeBtn) m_FreeBtn->setInteractable(true);
    // The level just reached; opened by hand (no merge before it), the top cat of the record.
    m_Data = CatRow(GameConfigData::currentMaxLv);
    // The floor of 1 covers a record with no level yet: a stored 0 still looks up cat 1. If that
    // row is missing too, m_Data stays null and the free button does nothing.
    if (!m_Data) m_Data = CatRow(std::max(1, Pd().CurrentMaxLv));
    if (!m_Data) return;
    setText(m_Des, "LV." + std::to_string(m_Data->Lv) + " " + uiText(m_Data->Name));
    setText(m_Award, "x" + std::to_string(m_Data->UnlockAndADDiamond));
    PutModel(m_CatModel, m_Data->ID);
}

void UI_GetCatPanel::ClickCloseBtn() {
    engine::Handle<UI_GetCatPanel> self(this);
    // The close goes through invoke with no delay instead of running in the click handler, and the
    // handle is checked in case the panel is gone by then.
    invoke(
        [self] {
            if (auto* p = self.get()) p->Close();
        },
        0.0f);
}

void UI_GetCatPanel::clickExitBtn() {
    Close();
}

void UI_GetCatPanel::clickFreeBtn() {
    if (!m_Data || *claimed_) return;
    setBusy(true);
    // Copied now, so the payout does not need the panel or its row when the advert ends.
    const int32_t diamonds = m_Data->UnlockAndADDiamond;
    std::shared_ptr<bool> claim = claimed_;
    engine::Handle<UI_GetCatPanel> self(this);
    Rewards::Advert(
        AdType::GetCat,
        [self, claim, diamonds] {
            if (*claim) return;
            *claim = true;
            // Paid before the panel is looked at, so the diamonds arrive even if it was closed or
            // destroyed meanwhile. The claim is set first, so a repeated callback pays nothing.
            Global::AddDiamond(diamonds);
            UI_GetCatPanel* p = self.get();
            if (!p || !p->gameObject().activeSelf()) return;
            if (p->m_FreeBtn) p->m_FreeBtn->setInteractable(false);
            show(p->m_EffectsObj, true);
            p->setBusy(false);
            p->invoke(
                [self] {
                    // Checked again because the player may have closed the panel during the wait.
                    if (auto* q = self.get(); q && q->gameObject().activeSelf()) q->Close();
                },
                kCloseAfterBurst);
        },
        [self] {
            // The claim stays false here, so the player can try again.
            if (auto* p = self.get()) p->setBusy(false);
        });
}

// Every way out of this panel ends here. With a board present its own refresh is used and the
// global hook is not tried; either function may be unset, hence the tests. The free button is
// enabled again at the end because a paid claim turned it off.
void UI_GetCatPanel::Close() {
    show(m_EffectsObj, false);
    closeBack();
    // The player line with its current-cat model.
    if (UI_GridPanel* board = UI_GridPanel::mInstance) {
        if (auto& refresh = board->screen().refreshPlayerInfo) refresh(true);
    } else if (auto& refresh = GameHooks::instance().refreshPlayerInfo) {
        refresh();
    }
    if (m_FreeBtn) m_FreeBtn->setInteractable(true);
}

// ---- level-up --------------------------------------------------------------------------------

ENGINE_UI_REFS(UI_PlayerLvlPanel, m_Title, m_Lvl, m_DiamondNum, m_GoldNum, m_GetText, m_FreeText,
               m_PosText, m_GetBtn, m_FreeBtn, m_CloseBtn, m_PosObj, m_GoldObj, m_DiamondObj);

void UI_PlayerLvlPanel::awake() {
    BasePanel::awake();
    setText(m_Title, uiText(kTitle));
    setText(m_GetText, uiText(kGet));
    setText(m_FreeText, uiText(kFree));
    setText(m_PosText, uiText(46000));
    bindClick(m_GetBtn, &UI_PlayerLvlPanel::ClickGetBtn);
    bindClick(m_FreeBtn, &UI_PlayerLvlPanel::clickFreeBtn);
    bindClick(m_CloseBtn, &UI_PlayerLvlPanel::ClickCloseBtn);
}

void UI_PlayerLvlPanel::OnEnter() {
    BasePanel::OnEnter();
    setBusy(false);
    claimed_ = std::make_shared<bool>(false);
    Show();
    if (SoundManager::Active) SoundManager::Active->PlaySoundEffect(std::string(kSound));
}

// Level 1 is not reached by levelling up, so the lowest level shown is 2: a player at level 1 sees
// 2, one at level 5 sees 5.
int32_t UI_PlayerLvlPanel::shownLevel() {
    return std::max(2, Pd().Level());
}

void UI_PlayerLvlPanel::Show() {
    const int32_t level = shownLevel();
    // True only when the floor in shownLevel raised the level. The panel then shows a reward that
    // has not been earned, and both buttons pay nothing for it.
    preview_ = level > Pd().Level();
    setText(m_Lvl, std::to_string(level));
    const auto* levels = TableWrapper<playerData>::Instance;
    m_Data = levels ? levels->GetData(level) : nullptr;
    // Without a row the reward parts and the free button are hidden, and the get button only
    // closes the panel.
    if (!m_Data) {
        show(m_DiamondObj, false);
        show(m_GoldObj, false);
        show(m_PosObj, false);
        cats::panelview::showButton(m_FreeBtn, false);
        return;
    }
    const bool diamonds = m_Data->RewardDiamond > 0;
    show(m_DiamondObj, diamonds);
    cats::panelview::showButton(m_FreeBtn, diamonds);
    // From the table, not the board on show: the board takes the new cells only at the close.
    const playerData* before = levels->GetData(level - 1);
    // Shown only if this level adds cells: 12 here against 10 on the level below shows it, equal
    // numbers or a missing lower row hide it.
    show(m_PosObj, before && before->SpaceNum < m_Data->SpaceNum);
    show(m_GoldObj, m_Data->RewardGold > 0);
    setText(m_GoldNum, m_Data->RewardGold > 0
                           ? "+" + Global::SetCurrencyShow(std::to_string(m_Data->RewardGold))
                           : "");
    setText(m_DiamondNum, "+" + std::to_string(m_Data->RewardDiamond));
}

// Uses no panel state, so the advert callback can call it after the panel is gone. 500 gold and 10
// diamonds with factor 2 add "1000" and 20; amounts of zero or less are skipped.
void UI_PlayerLvlPanel::pay(int64_t gold, int32_t diamond, int factor) {
    if (gold > 0) Global::AddGold(std::to_string(gold * factor));
    if (diamond > 0) Global::AddDiamond(diamond * factor);
}

// Takes the single reward at most once for each opening, then closes whether or not anything was
// paid.
void UI_PlayerLvlPanel::ClickGetBtn() {
    if (m_Data && !preview_ && !*claimed_) {
        *claimed_ = true;
        pay(m_Data->RewardGold, m_Data->RewardDiamond, 1);
        Rewards::Commit();
    }
    ClickCloseBtn();
}

void UI_PlayerLvlPanel::clickFreeBtn() {
    if (!m_Data || *claimed_) return;
    setBusy(true);
    // Amounts are fixed before the advert starts, because Show may load another level's row before
    // it ends.
    const int64_t gold = preview_ ? 0 : m_Data->RewardGold;
    const int32_t diamond = preview_ ? 0 : m_Data->RewardDiamond;
    std::shared_ptr<bool> claim = claimed_;
    engine::Handle<UI_PlayerLvlPanel> self(this);
    Rewards::Advert(
        AdType::PlayerLevel,
        [self, claim, gold, diamond] {
            if (*claim) return;
            *claim = true;
            pay(gold, diamond, 2);
            // Comparing the pointers tells whether this is still the same opening. If the panel
            // was reopened, the double reward is still paid, but the new opening is not closed.
            if (auto* p = self.get(); p && p->claimed_ == claim && p->gameObject().activeSelf())
                p->ClickCloseBtn();
        },
        [self] {
            if (auto* p = self.get()) p->setBusy(false);
        });
}

void UI_PlayerLvlPanel::ClickCloseBtn() {
    closeBack();
    // The board takes the new level's cells now.
    Global::SaveDataAndRefreshUI(true);
}

// ---- free upgrade ----------------------------------------------------------------------------

ENGINE_UI_REFS(UI_FreeUpgradePanel, m_Title, m_Tips, m_FreeText, m_CurrentModel, m_CurrentName,
               m_CurrentLv, m_UpgradeModel, m_UpgradeName, m_UpgradeLv, m_CloseBtn, m_FreeBtn);

void UI_FreeUpgradePanel::awake() {
    BasePanel::awake();
    setText(m_Title, uiText(kTitle));
    setText(m_Tips, uiText(kTips));
    setText(m_FreeText, uiText(kFree));
    bindClick(m_CloseBtn, &UI_FreeUpgradePanel::ClickCloseBtn);
    bindClick(m_FreeBtn, &UI_FreeUpgradePanel::clickFreeBtn);
    // Until the shop hands over its draw, the offer is the top cat and the one above it.
    const int32_t top = std::max(1, GameConfigData::currentMaxLv);
    // With top cat 7 the offer is 7 to 8 if row 8 exists, otherwise 7 to 7.
    ShowUI(top, CatRow(top + 1) ? top + 1 : top);
}

void UI_FreeUpgradePanel::onDestroy() {
    BasePanel::onDestroy();
}

// Starts a new offer, so it also replaces the claim flag; an advert still running for the previous
// offer keeps the old one. The ids are stored even when a row is missing, in which case that side
// keeps its former model and texts.
void UI_FreeUpgradePanel::ShowUI(int32_t CurrentCatId, int32_t UpgradeCatId) {
    m_currentCatid = CurrentCatId;
    m_upgradeCatid = UpgradeCatId;
    claimed_ = std::make_shared<bool>(false);
    setBusy(false);
    const auto fill = [](int32_t id, engine::GameObject* model, engine::ui::Text* nameText,
                         engine::ui::Text* lv) {
        const catData* row = CatRow(id);
        if (!row) return;
        PutModel(model, row->ID);
        setText(nameText, uiText(row->Name));
        setText(lv, "Lv." + std::to_string(row->Lv));
    };
    fill(CurrentCatId, m_CurrentModel, m_CurrentName, m_CurrentLv);
    fill(UpgradeCatId, m_UpgradeModel, m_UpgradeName, m_UpgradeLv);
}

// The cat is not placed on the board here: it joins the airdrop list as a box, and the list is
// then saved. It needs no panel, so the advert callback can use it at any time.
void UI_FreeUpgradePanel::queueBox(int32_t catId) {
    Pd().AirdropCatIdList.push_back({catId, 0 /* BoxType::Shop */});
    Global::SaveDataAndRefreshUI(true);
}

// Closing is not a refusal: if nothing has been claimed, the current cat is queued. Since both
// paths test and set the same flag, one offer gives one box, either the current cat or the
// upgraded one, whichever is claimed first.
void UI_FreeUpgradePanel::ClickCloseBtn() {
    if (!*claimed_) {
        *claimed_ = true;
        queueBox(m_currentCatid);
        Rewards::Commit();
    }
    closeBack();
}

void UI_FreeUpgradePanel::clickFreeBtn() {
    if (*claimed_) return;
    setBusy(true);
    // Copied because ShowUI may set another offer while the advert runs.
    const int32_t upgrade = m_upgradeCatid;
    std::shared_ptr<bool> claim = claimed_;
    engine::Handle<UI_FreeUpgradePanel> self(this);
    Rewards::Advert(
        AdType::FreeUpgrade,
        [self, claim, upgrade] {
            if (*claim) return;
            *claim = true;
            queueBox(upgrade);
            // Closes only the opening that started the advert; after a new ShowUI the flags differ
            // and the panel stays up.
            if (auto* p = self.get(); p && p->claimed_ == claim && p->gameObject().activeSelf())
                p->closeBack();
        },
        [self] {
            if (auto* p = self.get()) p->setBusy(false);
        });
}

// Ties each panel class to the name it is registered under, so a changed string must be changed
// wherever that name is used.
void registerRewardPanels() {
    using engine::ui::ComponentRegistry;
    ComponentRegistry::registerType<UI_GetCatPanel>("UI_GetCatPanel");
    ComponentRegistry::registerType<UI_PlayerLvlPanel>("UI_PlayerLvlPanel");
    ComponentRegistry::registerType<UI_FreeUpgradePanel>("UI_FreeUpgradePanel");
}
