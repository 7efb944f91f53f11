/*
 * Shows how a map run ended and pays out its diamonds. ShowUI resets the panel from
 * GameConfigData, and on a win ShowWin writes the map into the player's record and leaves the
 * diamonds due in m_DiamondCount until a button is pressed. The flag granted_ ties the buttons
 * together: Grant sets it when paying, retry and back set it without paying, and from then on
 * Grant does nothing until ShowUI runs again. After a grant the way back to the main screen is
 * delayed; the back button takes it at once.
 */
#include "src/run/UI_BattleResultPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/rewards/RewardGrant.h"
#include "src/run/UI_MapPanel.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/backgroundData.h"
#include "src/tables/mapsData.h"
#include "src/tutorial/Tutorial.h"
#include "src/ui/PanelView.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

namespace {

// Text ids for uiText; kStage is a pattern that takes the map's number.
constexpr int kTips = 40048, kWin = 40049, kLose = 40050, kStage = 40044;

}  // namespace

// Updates `info` and returns the diamonds due; saving is left to the caller. With a reward of 3, a
// first win gives 3 if perfect and 2 if not, and repeating a win already recorded gives 0.
int32_t UI_BattleResultPanel::settleWin(Player::PlayMapInfo& info, int32_t mapId, bool perfect,
                                        int32_t rewardDiamond) {
    auto it = std::find_if(info.mapList.begin(), info.mapList.end(),
                           [&](const Player::MapList& m) { return m.m_Id == mapId; });
    if (it == info.mapList.end()) {
        // Entries are appended in the order of winning, not of map id, which is why ShowWin
        // searches for the highest id instead of taking the last.
        info.mapList.push_back({mapId, perfect ? 1 : 0});
        return perfect ? rewardDiamond : rewardDiamond - 1;
    }
    if (it->m_Pf == 0 && perfect) {
        it->m_Pf = 1;
        return rewardDiamond - 1;
    }
    return 0;
}

ENGINE_UI_REFS(UI_BattleResultPanel, m_Checkpoint, m_RewardDiamond, m_GoldNum, m_DiamondNum,
               m_TipsText, m_WinText, m_LoseText, m_WinObj, m_LostObj, m_PfObj, m_NoPfObj,
               m_PerfectObj, m_CloseClick, m_EffectsWin, m_BackBtn, m_GetBtn, m_TripleRewardBtn,
               m_AgainBtn, m_BackBtn1, m_Bg, m_EffectsObj);

void UI_BattleResultPanel::awake() {
    BasePanel::awake();
    m_needAnimation = false;
    // Skips a button the layout doesn't bind.
    auto on = [](engine::ui::Button* b, auto fn) {
        if (b) b->onClick().addListener(fn);
    };
    on(m_GetBtn, [this] { GetBtnClick(); });
    on(m_TripleRewardBtn, [this] { TripleRewardBtnClick(); });
    on(m_AgainBtn, [this] { AgainBtnClick(); });
    on(m_BackBtn, [this] { BackBtnClick(); });
    on(m_BackBtn1, [this] { BackBtnClick(); });
    setText(m_TipsText, uiText(kTips));
    setText(m_WinText, uiText(kWin));
    setText(m_LoseText, uiText(kLose));
}

void UI_BattleResultPanel::OnEnter() {
    BasePanel::OnEnter();
    // An earlier grant leaves m_CloseClick shown, so each entry hides it again.
    show(m_CloseClick, false);
    ShowUI();
}

void UI_BattleResultPanel::ShowUI() {
    granted_ = false;
    // Only ShowWin fills this, so after a loss nothing is left over from an earlier win.
    m_DiamondCount = 0;
    RefreshGold();
    CurrentMapid = GameConfigData::mCurrentMap;
    const auto* maps = TableWrapper<mapsData>::Instance;
    const mapsData* map = maps ? maps->GetData(CurrentMapid) : nullptr;
    if (map) {
        const auto* bgs = TableWrapper<backgroundData>::Instance;
        if (const backgroundData* bg = bgs ? bgs->GetData(map->BackGround) : nullptr)
            cats::panelview::setSprite(m_Bg, bg->BGColour);
    }
    if (GameConfigData::mIsWin)
        ShowWin();
    else
        ShowLose();
    setText(m_Checkpoint, cats::panelview::format(uiText(kStage), {std::to_string(CurrentMapid)}));
}

void UI_BattleResultPanel::ShowWin() {
    show(m_WinObj, true);
    show(m_LostObj, false);
    const auto* maps = TableWrapper<mapsData>::Instance;
    const mapsData* map = maps ? maps->GetData(CurrentMapid) : nullptr;
    // Read from the map panel, so the run that just ended must still be there when the result
    // opens.
    const bool perfect = UI_MapPanel::gemPointsLeft() == 0;
    show(m_PerfectObj, perfect);
    // Without a table row the reward is unknown: nothing is recorded, saved or due.
    if (!map) {
        show(m_PfObj, false);
        show(m_NoPfObj, true);
        return;
    }
    auto& info = GameManager::PlayMapInfoData();
    if (!info.mapList.empty())
        tmpMapid = std::max_element(info.mapList.begin(), info.mapList.end(),
                                    [](const auto& a, const auto& b) { return a.m_Id < b.m_Id; })
                       ->m_Id;
    // Must come after tmpMapid is taken, as it may append this map. With maps 1 to 4 recorded and
    // 5 just won, tmpMapid is 4 and the last test below holds; taken afterwards it would be 5 and
    // fail.
    m_DiamondCount = settleWin(info, CurrentMapid, perfect, map->RewardDiamond);
    show(m_PfObj, m_DiamondCount > 0);
    show(m_NoPfObj, m_DiamondCount <= 0);
    // The record is saved before any button is pressed, so a player who leaves without claiming
    // finds the win already counted next time.
    JsonHelper::Save(CacheKey::PlayerMapInfo, info);
    Global::SaveDataAndRefreshUI(true);
    setText(m_RewardDiamond, m_DiamondCount > 0 ? std::to_string(m_DiamondCount) : "");
    if (tmpMapid < CurrentMapid) Global::PlayerInfo();
}

void UI_BattleResultPanel::ShowLose() {
    show(m_LostObj, true);
    show(m_WinObj, false);
}

void UI_BattleResultPanel::RefreshGold() {
    const auto& pd = GameManager::PlayerData();
    setText(m_GoldNum, Global::SetCurrencyShow(pd.CurGold()));
    setText(m_DiamondNum, std::to_string(pd.CurDiamond));
}

void UI_BattleResultPanel::Grant(int32_t diamonds) {
    // One grant per result, whichever button and however many advert answers come.
    if (granted_) return;
    granted_ = true;
    show(m_CloseClick, true);
    if (m_EffectsObj) m_EffectsObj->BoombToCollectCurrency();
    // Adding comes before RefreshGold, so the labels show the new balance.
    if (diamonds > 0) Global::AddDiamond(diamonds);
    RefreshGold();
    Close(1.5f);
}

void UI_BattleResultPanel::GetBtnClick() {
    Grant(m_DiamondCount);
}

void UI_BattleResultPanel::TripleRewardBtnClick() {
    if (granted_) return;
    // Taken by value, so the advert's answer pays the amount due at the press: 3 becomes 9. Grant
    // checks granted_ again, since another button may have been pressed in the meantime.
    const int32_t tripled = m_DiamondCount * 3;
    Rewards::Advert(AdType::WinAward, [this, tripled] { Grant(tripled); });
}

void UI_BattleResultPanel::Close(float time) {
    invoke(
        [this] {
            UIManager::Instance().BackToLasePanel();
            if (UI_MapPanel::mInstance) UI_MapPanel::mInstance->ResetState();
            RefreshGold();
            toMain();
            if (auto redraw = GameHooks::instance().redrawMainCounters) redraw();
            // Runs after toMain, so the main panel is pushed and startGuide called before the
            // tutorial moves on. Only a win of map 1 with the guide unfinished gets here.
            if (GameConfigData::mIsWin && CurrentMapid == 1 &&
                GameManager::PlayerData().guide != 1 && Tutorial::Active)
                Tutorial::Active->DoNext();
        },
        time);
}

void UI_BattleResultPanel::toMain() {
    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL, true);
    if (GameManager::PlayerData().guide != 1) Tutorial::startGuide(false);
    if (auto refresh = GameHooks::instance().refreshMainScreen) refresh();
}

void UI_BattleResultPanel::AgainBtnClick() {
    granted_ = true;  // another try forfeits this result's diamonds
    if (UI_MapPanel::mInstance) UI_MapPanel::mInstance->ResetState();
    if (m_EffectsObj) m_EffectsObj->StopAni();
    UIManager::Instance().PushPanel(UIPanelType::MAPPANEL, true);
}

void UI_BattleResultPanel::BackBtnClick() {
    // Forfeits the diamonds, so an advert answer that comes after leaving pays nothing.
    granted_ = true;
    UIManager::Instance().BackToLasePanel();
    if (UI_MapPanel::mInstance) UI_MapPanel::mInstance->ResetState();
    if (m_EffectsObj) m_EffectsObj->StopAni();
    toMain();
}
