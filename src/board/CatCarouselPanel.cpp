#include "src/board/CatCarouselPanel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/ListView.h"
#include "src/board/CatCarousel.h"
#include "src/tables/GameConfigData.h"
#include "src/ui/UIManager.h"

void CatCarouselPanel::ClickCloseBtn() {
    UIManager::Instance().BackToLasePanel();
    GameConfigData::stopAuto = false;
}

void CatCarouselPanel::WireList() {
    if (!m_List) return;
    m_List->setSnapHandler([this](int index) { OnSnap(index); });
    m_List->setItemRenderer([this](engine::GameObject& go, int index) { RenderItem(go, index); });
}

void CatCarouselPanel::MarkSnap(int32_t position) {
    m_Snapped = true;
    m_SnapPosition = position;
    if (!m_List) return;
    const auto range = m_List->visibleRange();
    for (int i = range.first; i <= range.last; ++i)
        if (engine::GameObject* go = m_List->itemAt(i))
            CatCarousel::SetScale(CardContent(*go), i == position ? CatCarousel::kTargetScale
                                                                  : CatCarousel::kOtherScale);
}
