// One card of the cat collection's carousel: a cat's picture (or its silhouette while it is not
// reached) and its level.
#pragma once

#include <cstdint>

#include "src/board/CatCarouselPanel.h"

struct catData;

class UI_SelectCatItem : public CatCarouselItem {
public:
    // Shows the row; a row with ID <= 0 leaves the card as it was.
    void Fill(const catData* row);

    const catData* m_catdata = nullptr;
    int32_t Value = 0;  // position + 1
};
