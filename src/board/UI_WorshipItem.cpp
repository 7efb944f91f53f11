/*
 * Fills one carousel card from a worship id by following the worship row to its cat row, and shows
 * the description or the locked text by whether that cat is reached.
 */
#include "src/board/UI_WorshipItem.h"

#include "engine/ui/Graphic.h"

#include "src/base/GameText.h"
#include "src/board/CatCarousel.h"
#include "src/board/UI_GridPanel.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/worshipData.h"

ENGINE_UI_REFS_DERIVED(UI_WorshipItem, CatCarouselItem, m_EffectText);

bool UI_WorshipItem::reached() const {
    return m_mycatdata && cats::board::carousel::Reached(*m_mycatdata);
}

bool UI_WorshipItem::Fill(int32_t worshipId) {
    const auto* rows = TableWrapper<worshipData>::Instance;
    const worshipData* row = rows ? rows->GetData(worshipId) : nullptr;
    const catData* cat = row ? cats::board::CatRow(row->CatID) : nullptr;
    if (!cat) return false;
    // Nothing is written before both rows are found. m_mycatdata must be set before reached() is
    // asked below, since that reads it.
    m_CatId = row->CatID;
    m_mycatdata = cat;
    showCat(*cat);
    m_EffectDes =
        reached() ? cats::text::GetString(row->Description) : cats::board::carousel::kLockedName;
    cats::board::carousel::SetText(m_EffectText, m_EffectDes);
    return true;
}
