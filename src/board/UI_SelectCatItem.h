// One card of the cat collection's carousel: a cat's picture (or its silhouette while it is not
// reached) and its level, on content that the panel scales up when the card is in the middle.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui
struct catData;

class UI_SelectCatItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    void describeRefs(engine::ui::RefBinder& b) override;

    // Shows the row; a row with ID <= 0 leaves the card as it was.
    void Fill(const catData* row);
    // The spacer past the last cat, or a card without a row: nothing shown.
    void ShowContent(bool show);

    const catData* m_catdata = nullptr;
    engine::ui::Image* m_CatIcon = nullptr;
    engine::GameObject* m_Model = nullptr;
    engine::GameObject* m_Obj = nullptr;
    engine::ui::Text* m_LvText = nullptr;
    int32_t Value = 0;  // position + 1
};
