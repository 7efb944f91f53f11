/*
 * Drives a snapping card list for panels that supply renderItem and onSnap. Wire connects the list
 * to those two overrides, showCards starts an opening with no snap recorded, and markSnap records
 * where the list rested and resizes the cards in sight.
 */
#include "src/board/CatCarouselPanel.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "src/base/GameText.h"
#include "src/board/CatCarousel.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/UIManager.h"

ENGINE_UI_REFS(CatCarouselItem, m_CatIcon, m_Model, m_Obj, m_LvText);

void CatCarouselItem::showContent(bool show) {
    if (m_Obj) m_Obj->setActive(show);
}

void CatCarouselItem::showCat(const catData& row) {
    cats::board::carousel::showCat(row, m_Model, m_CatIcon);
    cats::board::carousel::SetText(m_LvText, cats::board::carousel::levelText(row));
}

ENGINE_UI_REFS(CatCarouselPanel, m_Title, m_CloseBtn, m_List);

void CatCarouselPanel::ClickCloseBtn() {
    UIManager::Instance().BackToLasePanel();
    GameConfigData::stopAuto = false;
}

// Meant for one call per panel, as each call adds another close listener.
void CatCarouselPanel::Wire(int32_t title) {
    cats::board::carousel::SetText(m_Title, cats::text::GetString(title));
    if (m_CloseBtn) m_CloseBtn->onClick().addListener([this] { ClickCloseBtn(); });
    if (!m_List) return;
    m_List->setSnapHandler([this](int index) { onSnap(index); });
    m_List->setItemRenderer([this](engine::GameObject& go, int index) { renderItem(go, index); });
}

void CatCarouselPanel::showCards(int32_t count, int32_t at, int32_t target) {
    // State is reset before the list is touched, so a snap or render it triggers finds this
    // opening's values.
    snapped_ = false;
    snapPosition_ = -1;
    m_TargetCatid = target;
    if (m_List) {
        m_List->setItemCount(count);
        m_List->scrollToIndex(std::max(0, at));
        m_List->refresh();
    }
    // With at = -1 the list scrolls to card 0 and onSnap(0) runs by hand, even when count is 0.
    if (at < 0) onSnap(0);
}

void CatCarouselPanel::markSnap(int32_t position) {
    snapped_ = true;
    snapPosition_ = position;
    if (!m_List) return;
    // Both ends count: for 2 to 4 with position 3, card 3 gets 1.2 and its neighbours 0.8.
    const auto range = m_List->visibleRange();
    for (int i = range.first; i <= range.last; ++i)
        if (engine::GameObject* go = m_List->itemAt(i))
            if (auto* card = go->getComponent<CatCarouselItem>())
                cats::board::carousel::SetScale(card->m_Obj,
                                                i == position ? cats::board::carousel::kTargetScale
                                                              : cats::board::carousel::kOtherScale);
}
