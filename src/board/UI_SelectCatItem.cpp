#include "src/board/UI_SelectCatItem.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "src/board/CatCarousel.h"
#include "src/tables/catData.h"

void UI_SelectCatItem::describeRefs(engine::ui::RefBinder& b) {
    b.bind("m_CatIcon", m_CatIcon);
    b.bind("m_Model", m_Model);
    b.bind("m_Obj", m_Obj);
    b.bind("m_LvText", m_LvText);
}

void UI_SelectCatItem::ShowContent(bool show) {
    if (m_Obj) m_Obj->setActive(show);
}

void UI_SelectCatItem::Fill(const catData* row) {
    m_catdata = row;
    if (!row || row->ID <= 0) return;
    CatCarousel::ShowCat(*row, m_Model, m_CatIcon);
    CatCarousel::SetText(m_LvText, CatCarousel::LevelText(*row));
}
