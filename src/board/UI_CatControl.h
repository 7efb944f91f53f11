// UI_CatControl: resolves a dropped cat by what lies under the pointer at release:
//
//   nothing, a box, any other element          back to its cell
//   a cell that a record claims                back to its cell
//   a free cell                                moved there
//   another cat, same cat below the top level  merged (the result where it was dropped)
//   another cat, same top-level cat            swapped, board rebuilt
//   another cat, a different one               swapped
//   the delete area (tag "Delete")             sold for its RecoverGold
//
// While a cat is dragged its partners (same cat, not boxes) show their highlight and the delete
// area grows. One controller per board; the first one made is mInstance.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/LiveObject.h"
#include "engine/ui/Signal.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
class UI_CatItem;
class UI_GridPanel;

class UI_CatControl : public engine::Behaviour,
                      public engine::LiveBehaviour<UI_CatControl, engine::LiveWins::First> {
public:
    static inline UI_CatControl* const& mInstance = live_;

    void MoveCat_OnDrag(UI_CatItem* cat);
    void MoveCat_OnEndDrag(UI_CatItem* cat, engine::GameObject* under, engine::GameObject* begin);

    // The drop actions; each checks the records first and puts the cat back when refused.
    void RefreshPos(UI_CatItem* currentObj, engine::GameObject* targetObj);
    void Exchange(UI_CatItem* currentObj, UI_CatItem* targetObj, bool IsMaxLv);
    void Compound(UI_CatItem* currentObj, UI_CatItem* targetObj);
    void DelectCatCell(UI_CatItem* obj);
    void ResetPos();
    // Into the cell at local (0, 0, 0), highlights off.
    void SetPosAndParent(engine::Transform& t, engine::GameObject* parent);
    // A drag ended without a drop (its view went away or was hidden).
    void dragCancelled();

protected:
    void awake() override;
    void onDestroy() override;

private:
    UI_GridPanel* gridPanel() const;
    void putBack(UI_CatItem* cat, engine::GameObject* begin);

    engine::ui::Signal<UI_CatItem*>::Id dragId_ = 0;
    engine::ui::Signal<UI_CatItem*, engine::GameObject*, engine::GameObject*>::Id endId_ = 0;
};
