// One card of the worship carousel: the cat of a worship row with its blessing, or its
// silhouette and "? ? ?" while the cat is not reached.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Forward.h"
#include "src/board/CatCarouselPanel.h"

struct catData;

class UI_WorshipItem : public CatCarouselItem {
public:
    void describeRefs(engine::ui::RefBinder& b) override;

    // Shows the worship row of this id; false (card left as it was) when the row or its cat row
    // is missing.
    bool Fill(int32_t worshipId);
    bool reached() const;

    std::string m_EffectDes;
    int32_t m_CatId = 0;
    engine::ui::Text* m_EffectText = nullptr;
    const catData* m_mycatdata = nullptr;
};
