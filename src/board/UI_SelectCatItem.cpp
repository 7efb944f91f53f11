/*
 * Keeps the row, but redraws the card only for positive IDs.
 */
#include "src/board/UI_SelectCatItem.h"

#include "src/tables/catData.h"

void UI_SelectCatItem::Fill(const catData* row) {
    m_catdata = row;
    if (!row || row->ID <= 0) return;
    showCat(*row);
}
