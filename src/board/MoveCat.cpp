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

UI_CatItem* MoveCat::Dragged() {
    MoveCat* m = active().get();
    return m && m->m_Active ? m->m_Cat : nullptr;
}

void MoveCat::awake() {
    m_Cat = gameObject().getComponent<UI_CatItem>();
}

void MoveCat::onBeginDrag(engine::ui::PointerEventData& e) {
    if (m_Active || !m_Cat || m_Cat->IsBox()) return;
    if (MoveCat* other = active().get(); other && other->m_Active) return;  // one at a time
    UI_GridPanel* board = m_Cat->Board();
    const Player::CatAllData* rec = UI_GridPanel::findRecord(m_Cat->Guid());
    if (!board || !rec || rec->IsBox) return;
    // A cat sliding for auto merge (or otherwise away from its cell) is not the player's now.
    engine::GameObject* cell = board->Cell(rec->Index);
    if (!cell || transform().parent() != &cell->transform()) return;
    beginCell_ = engine::Handle<engine::GameObject>(cell);
    pointer_ = e.pointerId;
    m_Active = true;
    active() = engine::Handle<MoveCat>(this);
    offset = transform().position() - engine::Vec3(e.position.x, e.position.y, 0);
    m_Cat->Lift(true);
    if (auto* canvas = m_Cat->ownCanvas()) {
        canvas->setOverrideSorting(true);
        canvas->setSortingOrder(kDragOrder);
    }
}

void MoveCat::onDrag(engine::ui::PointerEventData& e) {
    if (!m_Active || e.pointerId != pointer_) return;
    m_OnDrag().invoke(m_Cat);
    if (!m_Active) return;  // a listener ended it
    transform().setPosition(engine::Vec3(e.position.x, e.position.y, 0) + offset);
    if (auto* ray = m_Cat->rayCatcher()) ray->setRaycastTarget(false);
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
    if (!m_Active || e.pointerId != pointer_) return;
    engine::GameObject* under = e.pointerEnter;
    engine::GameObject* begin = beginCell_.get();
    UI_CatItem* cat = m_Cat;
    // The drop may destroy this view (a rebuild); the drag is over either way.
    Finish();
    if (UI_CatControl::mInstance) {
        m_OnEndDrag().invoke(cat, under, begin);
    } else if (UI_GridPanel* board = cat->Board(); board && !gameObject().isDestroyed()) {
        if (const Player::CatAllData* rec = UI_GridPanel::findRecord(cat->Guid()))
            board->restoreCell(rec->Index);
    }
}

void MoveCat::Finish() {
    m_Active = false;
    pointer_ = -1;
    isDrag = false;
    if (active().get() == this) active().reset();
    GameManager::PlayerData().OnDragName.clear();
    if (m_Cat) m_Cat->Lift(false);
    if (auto* canvas = m_Cat ? m_Cat->ownCanvas() : nullptr) {
        canvas->setSortingOrder(kRestOrder);
        canvas->setOverrideSorting(false);
    }
}

void MoveCat::onDisable() {
    if (m_Active) Cancel();
}

void MoveCat::Cancel() {
    Finish();
    if (auto* ray = m_Cat ? m_Cat->rayCatcher() : nullptr) ray->setRaycastTarget(true);
    if (UI_CatControl* control = UI_CatControl::mInstance) control->dragCancelled();
}
