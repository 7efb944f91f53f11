// One card of the worship carousel: the cat of a worship row with its blessing, or its
// silhouette and "? ? ?" while the cat is not reached.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui
struct catData;
struct worshipData;

class UI_WorshipItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    void describeRefs(engine::ui::RefBinder& b) override;

    // Shows the worship row of this id; false (card left as it was) when the row or its cat row
    // is missing.
    bool Fill(int32_t worshipId);
    void ShowContent(bool show);
    bool Reached() const;

    std::string m_EffectDes;
    int32_t m_CatId = 0;
    engine::GameObject* m_Model = nullptr;
    engine::GameObject* m_Obj = nullptr;
    engine::ui::Image* m_CatIcon = nullptr;
    engine::ui::Text* m_LvText = nullptr;
    engine::ui::Text* m_EffectText = nullptr;
    const catData* m_mycatdata = nullptr;
};
