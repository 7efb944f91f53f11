// The part the cat collection and the worship panel share as panels: the list that snaps a card
// to the middle and enlarges it, and the close button's way back to the main screen. Each panel
// says how it draws a card and what a snap shows.
#pragma once

#include <cstdint>

#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

namespace engine {
class GameObject;
namespace ui {
class ListView;
}  // namespace ui
}  // namespace engine

class CatCarouselPanel : public BasePanel, public engine::ui::IBindable {
public:
    // The carousel came to rest on the card at this position.
    virtual void OnSnap(int32_t position) = 0;
    void ClickCloseBtn();
    bool snapped() const { return m_Snapped; }

    engine::ui::ListView* m_List = nullptr;

protected:
    // Sends the list's snaps to OnSnap and its cards to RenderItem; once the refs are bound.
    void WireList();
    // A snap: every card in sight at its size, the one at `position` enlarged.
    void MarkSnap(int32_t position);
    virtual void RenderItem(engine::GameObject& go, int32_t position) = 0;
    // The part of a card that grows and shrinks.
    virtual engine::GameObject* CardContent(engine::GameObject& card) = 0;

    bool m_Snapped = false;
    int32_t m_SnapPosition = -1;
};
