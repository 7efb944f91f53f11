// The part the cat collection and the worship panel share as panels: the card of a cat, the list
// that snaps a card to the middle and enlarges it, the cat on offer, the title and the close
// button's way back to the main screen. Each panel says how it fills a card and what a snap shows.
#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/ui/Forward.h"
#include "engine/ui/Template.h"
#include "src/ui/BasePanel.h"

struct catData;

// One card of either carousel: the cat's picture (or its silhouette while it is not reached) and
// its level, on content that the panel scales up when the card rests in the middle.
class CatCarouselItem : public engine::Behaviour, public engine::ui::IBindable {
public:
    void describeRefs(engine::ui::RefBinder& b) override;

    // A card without a row to show (past the last one): nothing on it.
    void showContent(bool show);
    // The cat's picture or silhouette, and its level.
    void showCat(const catData& row);

    engine::GameObject* m_Model = nullptr;
    engine::GameObject* m_Obj = nullptr;  // what grows in the middle
    engine::ui::Image* m_CatIcon = nullptr;
    engine::ui::Text* m_LvText = nullptr;
};

class CatCarouselPanel : public BasePanel, public engine::ui::IBindable {
public:
    // Binds the title, the close button and the list; a panel binds its own parts after these.
    void describeRefs(engine::ui::RefBinder& b) override;

    // The carousel came to rest on the card at this position.
    virtual void onSnap(int32_t position) = 0;
    void ClickCloseBtn();
    bool snapped() const { return snapped_; }

    // The cat the panel's button acts on: the middle card's once the carousel moved.
    int32_t m_TargetCatid = 0;
    engine::ui::Text* m_Title = nullptr;
    engine::ui::Button* m_CloseBtn = nullptr;
    engine::ui::ListView* m_List = nullptr;

protected:
    // The title's text, the close button, and the list's snaps to OnSnap and cards to
    // RenderItem; from awake, once the refs are bound.
    void Wire(int32_t title);
    // `count` cards with the one at `at` in the middle and `target` on offer, before any snap.
    // A target not among the cards (at < 0): the first card is on offer, as if the carousel
    // rested there.
    void showCards(int32_t count, int32_t at, int32_t target);
    // A snap: every card in sight at its size, the one at `position` enlarged.
    void markSnap(int32_t position);
    virtual void renderItem(engine::GameObject& go, int32_t position) = 0;

    bool snapped_ = false;
    int32_t snapPosition_ = -1;
};
