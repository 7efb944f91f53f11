/*
 * Lets the player browse the cats in a carousel and make a reached one the current cat. Entering
 * the panel builds the row list if it is empty and shows the cards; drawing a card fills it from
 * its row, and a snap updates the details and stores that row's ID as the target. A press on the
 * select button works from the stored ID, checks it again, saves the choice and leaves the panel.
 */
#include "src/board/UI_SelectCatPanel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "src/base/GameText.h"
#include "src/board/CatCarousel.h"
#include "src/board/UI_Main.h"
#include "src/board/UI_SelectCatItem.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/ui/UIManager.h"

ENGINE_UI_REFS_DERIVED(UI_SelectCatPanel, CatCarouselPanel, m_CurrentLv, m_CurrentName,
                       m_CurrentSkillDes, m_CurrentCatDes, m_SelectBtnText, m_TipsText,
                       m_SelectBtn);

void UI_SelectCatPanel::awake() {
    BasePanel::awake();
    Wire(kTitle);
    if (m_SelectBtn) m_SelectBtn->onClick().addListener([this] { clickSelectBtn(); });
}

void UI_SelectCatPanel::OnEnter() {
    BasePanel::OnEnter();
    // Built once and reused on later entries; a missing table leaves it empty, so the next entry
    // tries again. The entries point at the table's own rows, which must stay in place while the
    // list is used.
    if (SelectCatData.empty()) {
        if (const auto* rows = TableWrapper<catData>::Instance)
            for (const auto& [id, row] : rows->GetDictionary())
                if (row.ID > 0) SelectCatData.push_back(&row);
    }
    showList();
}

void UI_SelectCatPanel::showList() {
    const int32_t current = GameManager::PlayerData().CurCatid();
    // Stays -1 when the current cat has no row in the list.
    int32_t at = -1;
    for (size_t i = 0; i < SelectCatData.size(); ++i)
        if (SelectCatData[i]->ID == current) at = static_cast<int32_t>(i);
    // Until the player moves the carousel, the current cat's card leads.
    setButton(false, kInUse);
    showCards(static_cast<int32_t>(SelectCatData.size()), at, current);
}

// Positions outside the list become blank cards: with 10 rows, 0 to 9 show cats, while -1 and 10
// have their content hidden.
void UI_SelectCatPanel::renderItem(engine::GameObject& go, int32_t position) {
    auto* item = go.getComponent<UI_SelectCatItem>();
    if (!item) return;
    item->Value = position + 1;
    const bool isCat = position >= 0 && position < static_cast<int32_t>(SelectCatData.size());
    item->showContent(isCat);
    if (!isCat) return;
    const catData* row = SelectCatData[static_cast<size_t>(position)];
    item->Fill(row);
    // Once a card has snapped, size follows the snapped position. Returning here keeps a redraw of
    // the current cat's card from putting its details and caption over those of the snapped one.
    if (snapped_) {
        cats::board::carousel::SetScale(item->m_Obj, position == snapPosition_
                                                         ? cats::board::carousel::kTargetScale
                                                         : cats::board::carousel::kOtherScale);
        return;
    }
    const bool current = row->ID == GameManager::PlayerData().CurCatid();
    cats::board::carousel::SetScale(item->m_Obj, current ? cats::board::carousel::kTargetScale
                                                         : cats::board::carousel::kOtherScale);
    if (current) {
        cats::board::carousel::SetText(m_CurrentLv, cats::board::carousel::levelText(*row));
        showDetails(*row);
        setButton(false, kInUse);
    }
}

// Both branches write all four texts, so nothing of the previous cat remains. The level is left to
// the callers, which show it for locked cats too.
void UI_SelectCatPanel::showDetails(const catData& row) {
    if (!cats::board::carousel::Reached(row)) {
        cats::board::carousel::SetText(m_CurrentName, cats::board::carousel::kLockedName);
        cats::board::carousel::SetText(m_CurrentSkillDes, "");
        cats::board::carousel::SetText(m_CurrentCatDes, "");
        cats::board::carousel::SetText(m_TipsText, cats::text::GetString(kLockedTip));
        return;
    }
    cats::board::carousel::SetText(m_CurrentName, cats::text::GetString(row.Name));
    cats::board::carousel::SetText(m_CurrentSkillDes, cats::board::carousel::skillLine(row));
    cats::board::carousel::SetText(m_CurrentCatDes, cats::text::GetString(row.Description));
    cats::board::carousel::SetText(m_TipsText, "");
}

void UI_SelectCatPanel::setButton(bool enabled, int32_t caption) {
    cats::board::carousel::setButton(m_SelectBtn, enabled);
    cats::board::carousel::SetText(m_SelectBtnText, cats::text::GetString(caption));
}

void UI_SelectCatPanel::onSnap(int32_t position) {
    if (position < 0 || position >= static_cast<int32_t>(SelectCatData.size())) return;
    markSnap(position);
    const catData& row = *SelectCatData[static_cast<size_t>(position)];
    m_TargetCatid = row.ID;
    cats::board::carousel::SetText(m_CurrentLv, cats::board::carousel::levelText(row));
    showDetails(row);
    // Being reached is tested first, so a locked cat keeps the choose caption on a disabled
    // button; only a reached cat that is not in use enables it.
    if (!cats::board::carousel::Reached(row))
        setButton(false, kChoose);
    else if (row.ID == GameManager::PlayerData().CurCatid())
        setButton(false, kInUse);
    else
        setButton(true, kChoose);
}

void UI_SelectCatPanel::clickSelectBtn() {
    // The button is disabled for these; a press that still arrives changes nothing.
    const catData* row = nullptr;
    for (const catData* r : SelectCatData)
        if (r->ID == m_TargetCatid) row = r;
    auto& pd = GameManager::PlayerData();
    if (!row || !cats::board::carousel::Reached(*row) || row->ID == pd.CurCatid()) return;
    // Stored before the save and refresh, so both work from the new choice.
    pd.setCurCatid(m_TargetCatid);
    Global::SaveDataAndRefreshUI(true);
    // The rebuild leaves the player line alone; the new current cat shows there at once.
    if (UI_Main::mInstance) UI_Main::mInstance->RefreshPlayerInfo(true);
    UIManager::Instance().BackToLasePanel();
    // Cleared only after a completed change; the early return above leaves the flag alone.
    GameConfigData::stopAuto = false;
}
