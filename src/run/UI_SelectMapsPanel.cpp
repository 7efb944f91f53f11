/*
 * Lays the map levels out in pages of buttons and starts the level that is picked. ShowPfBtnClick
 * builds the level list, full or filtered, and hands over to UpdateScrollData, which finds the
 * page of the next level and calls showPage. showPage fills the buttons through SetItemCell; the
 * arrow buttons reach it by way of OnPageClick and OnTenPageClick. Cells read the panel's MapID
 * for their lock, so it has to be current before a page is filled.
 */
#include "src/run/UI_SelectMapsPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;
using cats::panelview::show;

namespace {

constexpr int kTextMap = 40045, kTextPrevious = 40046, kTextNext = 40047;
constexpr const char* kOpenLevel = "ui/run/catrun_select_levelbg1.svg";
constexpr const char* kLockedLevel = "ui/run/catrun_select_levelbg2.svg";

// Null means the level has no record. The pointer leads into the stored list itself, so don't keep
// it across changes to that list.
const Player::MapList* recordOf(int32_t id) {
    for (const auto& m : GameManager::PlayMapInfoData().mapList)
        if (m.m_Id == id) return &m;
    return nullptr;
}

}  // namespace

ENGINE_UI_REFS(UI_MapGroupItem, m_BgIcon, m_Crown, m_Num, m_Btn);

void UI_MapGroupItem::awake() {
    if (m_Btn) m_Btn->onClick().addListener([this] { BtnClick(); });
}

// Levels are open up to and including the panel's MapID: with MapID 5, level 5 can be clicked and
// level 6 is locked. Without a live panel the limit is 1.
void UI_MapGroupItem::SetItemCell(const mapsData& level) {
    mapdata = level;
    setText(m_Num, std::to_string(level.ID));
    const int32_t next = UI_SelectMapsPanel::mInstance ? UI_SelectMapsPanel::mInstance->MapID : 1;
    const bool locked = next < level.ID;
    cats::panelview::setSprite(m_BgIcon, locked ? kLockedLevel : kOpenLevel);
    if (m_Btn) m_Btn->setInteractable(!locked);
    const Player::MapList* rec = recordOf(level.ID);
    show(m_Crown ? &m_Crown->gameObject() : nullptr, !locked && rec && rec->m_Pf > 0);
}

// Reads mapdata at click time, so the one listener added in awake serves whichever level the cell
// holds after a page turn.
void UI_MapGroupItem::BtnClick() {
    UI_SelectMapsPanel::startMap(mapdata.ID);
}

ENGINE_UI_REFS(UI_SelectMapsPanel, m_CloseBtn, m_LeftBtn, m_RightBtn, m_FirstTenpagesBtn,
               m_NextTenpagesBtn, m_StartlevelBtn, m_ShowPfBtn, m_MapText, m_LeftBtnText,
               m_RightBtnText, m_Check, m_Page, mItemArray);

void UI_SelectMapsPanel::awake() {
    BasePanel::awake();
    m_needAnimation = false;
    auto on = [](engine::ui::Button* b, auto fn) {
        if (b) b->onClick().addListener(fn);
    };
    on(m_CloseBtn, [this] { CloseBtn(); });
    on(m_LeftBtn, [this] { LeftClick(); });
    on(m_RightBtn, [this] { RightClick(); });
    on(m_FirstTenpagesBtn, [this] { FirstTenpagesClick(); });
    on(m_NextTenpagesBtn, [this] { NextTenpageClick(); });
    on(m_StartlevelBtn, [this] { StartlevelClick(); });
    on(m_ShowPfBtn, [this] { ShowPfBtnClick(); });
    setText(m_LeftBtnText, uiText(kTextPrevious));
    setText(m_RightBtnText, uiText(kTextNext));
    // ShowPfBtnClick flips this flag, so presetting true makes the panel start with the full list
    // and the flag false.
    IsShowPf = true;
    MapID = Global::GetMapId();
    ShowPfBtnClick();
}

void UI_SelectMapsPanel::OnEnter() {
    BasePanel::OnEnter();
    MapID = Global::GetMapId();
    setText(m_MapText, cats::panelview::format(uiText(kTextMap), {std::to_string(MapID)}));
    UpdateScrollData();
}

void UI_SelectMapsPanel::ShowPfBtnClick() {
    std::vector<mapsData> all;
    if (const auto* t = TableWrapper<mapsData>::Instance)
        for (const auto& [id, row] : t->GetDictionary()) all.push_back(row);
    // Position decides the page: UpdateScrollData and the filter below both count on level n
    // standing at position n - 1 of the full list.
    std::sort(all.begin(), all.end(),
              [](const mapsData& a, const mapsData& b) { return a.ID < b.ID; });
    // Uses the flag before it flips, so m_Check shows with the full list and hides with the
    // filtered one.
    show(m_Check, IsShowPf);
    if (IsShowPf) {
        IsShowPf = false;
        m_mapsDataList = all;
        m_PfCount = 0;
    } else {
        IsShowPf = true;
        const auto& records = GameManager::PlayMapInfoData().mapList;
        m_mapsDataList.clear();
        for (size_t i = 0; i < all.size(); ++i) {
            // Records are appended in id order, so position i holds level i + 1's record.
            const bool perfect = recordOf(all[i].ID) && i < records.size() && records[i].m_Pf == 1;
            if (!perfect) m_mapsDataList.push_back(all[i]);
        }
        m_PfCount = static_cast<int32_t>(all.size() - m_mapsDataList.size());
    }
    UpdateScrollData();
}

void UI_SelectMapsPanel::UpdateScrollData() {
    // Turns the level number into a place in the list, counted from 1: level 30 with 7 levels
    // filtered out is place 23.
    int32_t a = Global::GetMapId() - (IsShowPf ? m_PfCount : 0);
    a = std::max(a, 1);
    // Pages count from 0, so a multiple of 12 belongs to the page before: place 12 gives page 0,
    // 13 and 24 give page 1.
    index = a % mItemCountPerRow ? a / mItemCountPerRow : a / mItemCountPerRow - 1;
    // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs low <=
    // high.
    showPage(std::clamp(index, 0, std::max(0, mItemLineCount() - 1)));
}

void UI_SelectMapsPanel::showPage(int32_t page) {
    CurrentPageIndex = page;
    for (size_t i = 0; i < mItemArray.size(); ++i) {
        UI_MapGroupItem* item = mItemArray[i];
        if (!item) continue;
        // On page 2 the button at i = 5 shows row 29; buttons past the end of the list are hidden.
        const size_t at = static_cast<size_t>(page) * mItemCountPerRow + i;
        show(&item->gameObject(), at < m_mapsDataList.size());
        if (at < m_mapsDataList.size()) item->SetItemCell(m_mapsDataList[at]);
    }
    // An empty list has 0 pages, which hides all four buttons, as a single page does.
    const int32_t pages = mItemLineCount();
    cats::panelview::showButton(m_LeftBtn, CurrentPageIndex > 0);
    cats::panelview::showButton(m_RightBtn, CurrentPageIndex < pages - 1);
    cats::panelview::showButton(m_FirstTenpagesBtn, CurrentPageIndex > 0);
    cats::panelview::showButton(m_NextTenpagesBtn, CurrentPageIndex < pages - 1);
}

void UI_SelectMapsPanel::OnPageClick(int32_t target) {
    const int32_t pages = mItemLineCount();
    if (target == CurrentPageIndex || target < 0 || target >= pages) return;
    showPage(target);
}

void UI_SelectMapsPanel::OnTenPageClick(int32_t target) {
    // Ten pages on stops at the last page: a page past the end would show nothing.
    const int32_t pages = mItemLineCount();
    // Without pages the upper bound below would be -1, under the lower one.
    if (pages <= 0) return;
    showPage(std::clamp(target, 0, pages - 1));
}

void UI_SelectMapsPanel::StartlevelClick() {
    startMap(MapID);
}

void UI_SelectMapsPanel::startMap(int32_t mapId) {
    // Set before the push, the order GameBoot::openPanel keeps too.
    GameConfigData::mCurrentMap = mapId;
    UIManager::Instance().PushPanel(UIPanelType::MAPPANEL, true);
}

void UI_SelectMapsPanel::CloseBtn() {
    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL, true);
    // The hook may be unset, and then only the panel change happens.
    if (auto refresh = GameHooks::instance().refreshMainScreen) refresh();
}
