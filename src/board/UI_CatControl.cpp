/*
 * Turns the drag signals of MoveCat into changes of the board. A drag start lights up the matching
 * cats and grows the delete area; the drop is judged by the tag of the object under the pointer.
 * For a cell or another cat the views are moved first, then UI_GridPanel is asked to change the
 * records and may refuse. After a refusal the views are put back from the records' Index, so the
 * records, not the transforms, decide where a cat stands.
 */
#include "src/board/UI_CatControl.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"
#include "src/board/MoveCat.h"
#include "src/board/UI_CatItem.h"
#include "src/board/UI_GridPanel.h"
#include "src/core/GameManager.h"
#include "src/tables/GameConfigData.h"

namespace {

constexpr engine::Vec3 kDeleteGrown{1.2f, 1.2f, 1.0f};
// UI_GridPanel::restoreCell writes the same 1.2 scale to a cat at rest, so the two must change
// together.
constexpr engine::Vec3 kRestScale{1.2f, 1.2f, 1.0f};

void scaleDeleteArea(UI_GridPanel* grid, engine::Vec3 s) {
    if (!grid) return;
    if (auto* area = grid->screen().deleteArea.get()) area->transform().setLocalScale(s);
}

// Climbs the parents, so a hit on a child picture of the delete area counts too; a null object
// gives false.
bool taggedDelete(engine::GameObject* go) {
    for (engine::Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (t->gameObject().compareTag("Delete")) return true;
    return false;
}

}  // namespace

void UI_CatControl::awake() {
    // Only the live controller listens; a second one would carry out each drop twice.
    if (!isLive()) return;
    dragId_ = MoveCat::m_OnDrag().addListener([this](UI_CatItem* cat) { MoveCat_OnDrag(cat); });
    endId_ = MoveCat::m_OnEndDrag().addListener(
        [this](UI_CatItem* cat, engine::GameObject* under, engine::GameObject* begin) {
            MoveCat_OnEndDrag(cat, under, begin);
        });
}

void UI_CatControl::onDestroy() {
    if (!isLive()) return;
    MoveCat::m_OnDrag().removeListener(dragId_);
    MoveCat::m_OnEndDrag().removeListener(endId_);
}

UI_GridPanel* UI_CatControl::gridPanel() const {
    return UI_GridPanel::mInstance;
}

void UI_CatControl::MoveCat_OnDrag(UI_CatItem* cat) {
    UI_GridPanel* grid = gridPanel();
    if (!grid || !cat) return;
    scaleDeleteArea(grid, kDeleteGrown);
    const engine::Vec3 panelScale = grid->screen().panel.alive()
                                        ? grid->screen().panel->transform().localScale()
                                        : engine::Vec3{1, 1, 1};
    const int64_t own = cat->Guid();
    for (const auto& rec : GameManager::PlayerData().CatAllDataList) {
        // Boxed twins are left out because a box cannot be merged.
        if (rec.Guid == own || rec.CatId != cat->mcat.CatId || rec.IsBox) continue;
        engine::GameObject* cell = grid->Cell(rec.Index);
        engine::Transform* stroke =
            cell ? cell->transform().find(UI_GridPanel::kStrokePath) : nullptr;
        if (!stroke) continue;
        // Scaled before the stroke is switched on, so the sparkle does not first show at an old
        // size.
        if (auto* sparkle =
                stroke->gameObject().getComponentInChildren<engine::ui::ParticleEffect>(true))
            sparkle->transform().setLocalScale(panelScale);
        if (!stroke->gameObject().activeSelf()) stroke->gameObject().setActive(true);
    }
}

void UI_CatControl::MoveCat_OnEndDrag(UI_CatItem* cat, engine::GameObject* under,
                                      engine::GameObject* begin) {
    UI_GridPanel* grid = gridPanel();
    // Shrunk before the early returns, so a refused drop does not leave the area grown.
    scaleDeleteArea(grid, {1, 1, 1});
    if (!grid || !cat || cat->gameObject().isDestroyed()) return;
    if (!under) return putBack(cat, begin);

    if (under->compareTag("Grid")) {
        const int32_t index = grid->cellIndex(under);
        // cellIndex gives -1 for a cell that a rebuild has replaced; the record test also catches
        // a cell that is claimed but has no view in it.
        if (index < 0 || grid->recordAt(index)) return putBack(cat, begin);
        SetPosAndParent(cat->transform(), under);
        if (auto* ray = cat->rayCatcher()) ray->setRaycastTarget(true);
        RefreshPos(cat, under);
        return;
    }
    if (under->compareTag("Cat")) {
        UI_CatItem* target = under->getComponent<UI_CatItem>();
        const Player::CatAllData* own = UI_GridPanel::findRecord(cat->Guid());
        const Player::CatAllData* other =
            target ? UI_GridPanel::findRecord(target->Guid()) : nullptr;
        if (!target || target == cat || !own || !other || target->IsBox())
            return putBack(cat, begin);
        // Both views trade places before the records do. Say A from cell 2 falls on B in cell 5: A
        // now hangs in 5 and B in 2, and if the grid refuses, restoreCell(2) and restoreCell(5)
        // find the wrong parent and bring each back.
        SetPosAndParent(cat->transform(), grid->Cell(other->Index));
        SetPosAndParent(target->transform(), begin);
        if (auto* ray = cat->rayCatcher()) ray->setRaycastTarget(true);
        if (own->CatId == other->CatId) {
            // The cat id is compared with the level limit, which relies on ids and levels sharing
            // one numbering.
            if (own->CatId != GameConfigData::maxCatLv)
                Compound(cat, target);
            else
                Exchange(cat, target, true);
        } else {
            Exchange(cat, target, false);
        }
        return;
    }
    if (taggedDelete(under)) return DelectCatCell(cat);
    putBack(cat, begin);
}

void UI_CatControl::putBack(UI_CatItem* cat, engine::GameObject* begin) {
    UI_GridPanel* grid = gridPanel();
    if (begin && !begin->isDestroyed()) {
        SetPosAndParent(cat->transform(), begin);
        if (auto* ray = cat->rayCatcher()) ray->setRaycastTarget(true);
    }
    // Wherever the begin cell went, the record says where the cat belongs.
    if (grid) {
        if (const Player::CatAllData* rec = UI_GridPanel::findRecord(cat->Guid()))
            grid->restoreCell(rec->Index);
    }
    ResetPos();
}

void UI_CatControl::RefreshPos(UI_CatItem* currentObj, engine::GameObject* targetObj) {
    UI_GridPanel* grid = gridPanel();
    if (!grid || !currentObj) return;
    const Player::CatAllData* rec = UI_GridPanel::findRecord(currentObj->Guid());
    // Without a record this is -1, for which restoreCell does nothing.
    const int32_t from = rec ? rec->Index : -1;
    if (!grid->moveRecord(currentObj->Guid(), grid->cellIndex(targetObj))) grid->restoreCell(from);
}

void UI_CatControl::Exchange(UI_CatItem* currentObj, UI_CatItem* targetObj, bool IsMaxLv) {
    UI_GridPanel* grid = gridPanel();
    if (!grid || !currentObj || !targetObj) return;
    const Player::CatAllData* a = UI_GridPanel::findRecord(currentObj->Guid());
    const Player::CatAllData* b = UI_GridPanel::findRecord(targetObj->Guid());
    const int32_t ia = a ? a->Index : -1, ib = b ? b->Index : -1;
    if (!grid->swapRecords(currentObj->Guid(), targetObj->Guid(), IsMaxLv)) {
        grid->restoreCell(ia);
        grid->restoreCell(ib);
    }
}

void UI_CatControl::Compound(UI_CatItem* currentObj, UI_CatItem* targetObj) {
    UI_GridPanel* grid = gridPanel();
    if (!grid || !currentObj || !targetObj) return;
    const Player::CatAllData* a = UI_GridPanel::findRecord(currentObj->Guid());
    const Player::CatAllData* b = UI_GridPanel::findRecord(targetObj->Guid());
    // Copied as numbers because a successful merge erases both records and leaves a and b
    // dangling.
    const int32_t ia = a ? a->Index : -1, ib = b ? b->Index : -1;
    if (!grid->mergeRecords(currentObj->Guid(), targetObj->Guid())) {
        grid->restoreCell(ia);
        grid->restoreCell(ib);
    }
}

void UI_CatControl::DelectCatCell(UI_CatItem* obj) {
    UI_GridPanel* grid = gridPanel();
    if (grid && obj) {
        const Player::CatAllData* rec = UI_GridPanel::findRecord(obj->Guid());
        const int32_t from = rec ? rec->Index : -1;
        if (!grid->sellRecord(obj->Guid())) grid->restoreCell(from);
    }
    // Runs after a refusal as well; obj is not touched again, since a sale has already discarded
    // its view.
    ResetPos();
    if (grid) grid->GenerateNewCat();
}

void UI_CatControl::ResetPos() {
    if (UI_GridPanel* grid = gridPanel()) grid->ResetPos();
}

// Without a usable parent the cat stays where it hangs, but the highlights still go off.
void UI_CatControl::SetPosAndParent(engine::Transform& t, engine::GameObject* parent) {
    if (parent && !parent->isDestroyed()) {
        t.setParent(&parent->transform(), false);
        t.setLocalPosition({0, 0, 0});
        t.setLocalScale(kRestScale);
    }
    ResetPos();
}

// Leaves the view where it is; restoreCell can bring it home, for example when
// UI_GridPanel::onEnable runs.
void UI_CatControl::dragCancelled() {
    scaleDeleteArea(gridPanel(), {1, 1, 1});
    ResetPos();
}
