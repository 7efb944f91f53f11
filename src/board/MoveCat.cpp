/*
 * Turns pointer events on a cat view into one drag shared by the whole board. onBeginDrag claims a
 * single static handle and remembers the home cell, onDrag moves the view and takes it out of that
 * cell on the first movement, and onEndDrag clears the state before handing the drop to the
 * signal's listeners. Finish is the teardown for both a normal and an interrupted drag, and Cancel
 * adds the steps an interrupted one needs.
 */
#include "src/board/MoveCat.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "src/board/UI_CatControl.h"
#include "src/board/UI_CatItem.h"
#include "src/board/UI_GridPanel.h"
#include "src/core/GameManager.h"

namespace {
engine::Handle<MoveCat>& active() {
    static engine::Handle<MoveCat> h;
    return h;
}
}  // namespace

engine::ui::Signal<UI_CatItem*>& MoveCat::m_OnDrag() {
    static engine::ui::Signal<UI_CatItem*> s;
    return s;
}

engine::ui::Signal<UI_CatItem*, engine::GameObject*, engine::GameObject*>& MoveCat::m_OnEndDrag() {
    static engine::ui::Signal<UI_CatItem*, engine::GameObject*, engine::GameObject*> s;
    return s;
}

UI_CatItem* MoveCat::dragged() {
    MoveCat* m = active().get();
    return m && m->active_ ? m->cat_ : nullptr;
}

void MoveCat::awake() {
    cat_ = gameObject().getComponent<UI_CatItem>();
}

void MoveCat::onBeginDrag(engine::ui::PointerEventData& e) {
    if (active_ || !cat_ || cat_->IsBox()) return;
    if (MoveCat* other = active().get(); other && other->active_) return;  // one at a time
    UI_GridPanel* board = cat_->Board();
    const Player::CatAllData* rec = UI_GridPanel::findRecord(cat_->Guid());
    if (!board || !rec || rec->IsBox) return;
    // A cat sliding for auto merge (or otherwise away from its cell) is not the player's now.
    engine::GameObject* cell = board->Cell(rec->Index);
    if (!cell || transform().parent() != &cell->transform()) return;
    beginCell_ = engine::Handle<engine::GameObject>(cell);
    pointer_ = e.pointerId;
    active_ = true;
    active() = engine::Handle<MoveCat>(this);
    // Keeps the cat from jumping to the pointer. With the cat at (100, 50) and the pointer at
    // (110, 45) the offset is (-10, 5), so a pointer at (200, 80) puts the cat at (190, 85).
    offset = transform().position() - engine::Vec3(e.position.x, e.position.y, 0);
    cat_->lift(true);
    if (auto* canvas = cat_->ownCanvas()) {
        canvas->setOverrideSorting(true);
        canvas->setSortingOrder(kDragOrder);
    }
}

void MoveCat::onDrag(engine::ui::PointerEventData& e) {
    if (!active_ || e.pointerId != pointer_) return;
    m_OnDrag().invoke(cat_);
    if (!active_) return;  // a listener ended it
    transform().setPosition(engine::Vec3(e.position.x, e.position.y, 0) + offset);
    // With its own rays off, the cat does not hide what lies under the pointer, which onEndDrag
    // reads from pointerEnter.
    if (auto* ray = cat_->rayCatcher()) ray->setRaycastTarget(false);
    if (!isDrag) {
        engine::GameObject* cell = beginCell_.get();
        GameManager::PlayerData().OnDragName = cell ? cell->name() : "";
        // Above every cell: under the grid's parent, after the grid.
        engine::Transform* grid = cell ? cell->transform().parent() : nullptr;
        engine::Transform* above = grid ? grid->parent() : nullptr;
        if (above) transform().setParent(above, true);
        isDrag = true;
    }
}

void MoveCat::onEndDrag(engine::ui::PointerEventData& e) {
    if (!active_ || e.pointerId != pointer_) return;
    // These go into locals because a listener may destroy this view while the drop is handled.
    engine::GameObject* under = e.pointerEnter;
    engine::GameObject* begin = beginCell_.get();
    UI_CatItem* cat = cat_;
    // The drop may destroy this view (a rebuild); the drag is over either way.
    Finish();
    if (UI_CatControl::mInstance) {
        // Finish has already run, so dragged() no longer returns this cat while listeners work.
        m_OnEndDrag().invoke(cat, under, begin);
    } else if (UI_GridPanel* board = cat->Board(); board && !gameObject().isDestroyed()) {
        if (const Player::CatAllData* rec = UI_GridPanel::findRecord(cat->Guid()))
            board->restoreCell(rec->Index);
    }
}

void MoveCat::Finish() {
    active_ = false;
    pointer_ = -1;
    isDrag = false;
    // Releases the claim only if it is this view's own.
    if (active().get() == this) active().reset();
    GameManager::PlayerData().OnDragName.clear();
    if (cat_) cat_->lift(false);
    if (auto* canvas = cat_ ? cat_->ownCanvas() : nullptr) {
        canvas->setSortingOrder(kRestOrder);
        canvas->setOverrideSorting(false);
    }
}

void MoveCat::onDisable() {
    // Finish clears active_, so disabling a view after a normal drop does not cancel anything.
    if (active_) Cancel();
}

void MoveCat::Cancel() {
    Finish();
    if (auto* ray = cat_ ? cat_->rayCatcher() : nullptr) ray->setRaycastTarget(true);
    // An interrupted drag does not raise m_OnEndDrag, so the controller is told directly.
    if (UI_CatControl* control = UI_CatControl::mInstance) control->dragCancelled();
}
