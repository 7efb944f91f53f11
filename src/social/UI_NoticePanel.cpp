/*
 * Copies the announcement table into the panel's own vector, sorts it by date and shows it through
 * a list view. OnEnter rebuilds the list each time and then reports the notices as seen through a
 * SocialHooks callback. The row renderer reads the vector by index, so the vector must be complete
 * and sorted before the list is refreshed.
 */
#include "src/social/UI_NoticePanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "src/core/Global.h"
#include "src/social/SocialCommon.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/ui/PanelView.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiText.h"

using cats::panelview::setText;

ENGINE_UI_REFS(UI_NoticeItem, m_Time, m_Title, m_Content, m_Bg);

// Title and content go through GetNoticString before they are shown; the date is built from the
// row's three numbers.
void UI_NoticeItem::ShowItem(const announcementConfigData& row) {
    setText(m_Time, cats::social::dateText(row.Year, row.Month, row.Day));
    setText(m_Title, Global::GetNoticString(row.Title));
    setText(m_Content, Global::GetNoticString(row.Content));
}

ENGINE_UI_REFS(UI_NoticePanel, m_Titile, m_CloseBtn, m_List);

void UI_NoticePanel::awake() {
    BasePanel::awake();
    setText(m_Titile, uiText(40074));
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
}

void UI_NoticePanel::OnEnter() {
    BasePanel::OnEnter();
    ShowUI();
    // The hook may be unset, and calling an empty std::function would throw.
    if (auto& seen = SocialHooks::instance().noticesSeen) seen();
}

void UI_NoticePanel::ShowUI() {
    // Without this a second opening would list every notice twice. If the table is not loaded, the
    // vector stays empty and the list shows no rows.
    m_announcementConfigData.clear();
    if (const auto* rows = TableWrapper<announcementConfigData>::Instance)
        for (const auto& [id, row] : rows->GetDictionary()) m_announcementConfigData.push_back(row);
    // Newest first: the later date, and on the same day the later row.
    std::stable_sort(m_announcementConfigData.begin(), m_announcementConfigData.end(),
                     [](const announcementConfigData& a, const announcementConfigData& b) {
                         // Year decides before month and month before day, so 2027/1/3 comes ahead
                         // of 2026/12/30 although its month is lower.
                         if (a.Year != b.Year) return a.Year > b.Year;
                         if (a.Month != b.Month) return a.Month > b.Month;
                         if (a.Day != b.Day) return a.Day > b.Day;
                         return a.ID > b.ID;
                     });
    if (!m_List) return;
    // The renderer is installed once and looks rows up in the member vector, so refilling that
    // vector is enough for later openings.
    if (!mListViewInited) {
        mListViewInited = true;
        m_List->setItemRenderer([this](engine::GameObject& item, int index) {
            if (index < 0 || index >= ItemCount()) return;
            const announcementConfigData& row =
                m_announcementConfigData[static_cast<size_t>(index)];
            item.setName(std::to_string(row.ID));
            if (auto* view = item.getComponent<UI_NoticeItem>()) view->ShowItem(row);
        });
    }
    m_List->setItemCount(ItemCount());
    m_List->refresh();
}

void UI_NoticePanel::ClickCloseBtn() {
    UIManager::Instance().BackToLasePanel();
    GameConfigData::stopAuto = false;
}
