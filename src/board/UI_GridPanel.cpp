// Sections: shared helpers, life, cells, records to views, operations, views and state.

#include "src/board/UI_GridPanel.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SoundPlayer.h"
#include "engine/ui/Template.h"
#include "src/base/BigGold.h"
#include "src/base/GameHooks.h"
#include "src/board/MoveCat.h"
#include "src/board/UI_CatControl.h"
#include "src/board/UI_CatItem.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/playerData.h"
#include "src/tutorial/Tutorial.h"
#include "src/ui/UIPrefab.h"

namespace {

// Set through setTimers and not owned here; while it is null, timerManager falls back to the one
// of GameManager.
MyTimer::TimerManager* g_timers = nullptr;
constexpr int32_t kMaxCells = 64;  // far above any level row; a broken row cannot flood the scene
constexpr float kDeleteEffectSeconds = 2.0f;

Player::PlayerData& player() {
    return GameManager::PlayerData();
}

// findRecord and recordAt return pointers into this vector. Adding or erasing a record can leave
// them dangling, so the operations below copy the Guid, Index or whole record they still need.
std::vector<Player::CatAllData>& records() {
    return player().CatAllDataList;
}

bool eraseRecord(int64_t guid) {
    auto& list = records();
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].Guid == guid) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void setButton(const engine::Handle<engine::ui::Button>& b, bool on) {
    if (auto* button = b.get()) button->setInteractable(on);
}

// A cell made in code when the template is missing, so the board still works.
engine::GameObject* bareCell(engine::Transform* parent) {
    auto* cell = engine::GameObject::create("cell", parent);
    engine::ui::ensureRect(*cell).setSize(250, 220);
    cell->setTag("Grid");
    cell->addComponent<engine::ui::Graphic>()->setColor({0, 0, 0, 0});
    // Pos must stay the only direct child: GetEmptyGrid takes a cell with exactly one live child
    // as empty, and a cat's view makes a second.
    auto* pos = engine::GameObject::create("Pos", &cell->transform());
    engine::ui::ensureRect(*pos).setSize(200, 200);
    auto* stroke = engine::GameObject::create("Stroke", &pos->transform());
    engine::ui::ensureRect(*stroke);
    stroke->setActive(false);
    return cell;
}

}  // namespace

// ---- shared helpers -----------------------------------------------------------------------------

namespace cats::board {

const catData* CatRow(int32_t id) {
    // Null stands for two cases, tables not loaded and no such cat. RefreshCatData therefore tests
    // the table itself before it lets mendRecords judge a record by this answer.
    const auto* cats = TableWrapper<catData>::Instance;
    return cats ? cats->GetData(id) : nullptr;
}

// Destroyed children can still hang in the tree until the deferred destruction is done, so they
// are not counted.
size_t LiveChildCount(const engine::Transform& t) {
    size_t n = 0;
    for (const engine::Transform* c : t.children())
        if (!c->gameObject().isDestroyed()) ++n;
    return n;
}

void Discard(engine::GameObject* go) {
    if (!go || go->isDestroyed()) return;
    go->setActive(false);
    engine::destroy(go);
}

void PlaySound(engine::ui::SoundPlayer* player) {
    if (player) player->play(0);
}

int64_t NewGuid() {
    // Repeats until the id is neither reserved nor held by a record. There is no limit on the
    // tries, so GenerateId has to vary its result.
    for (;;) {
        const int64_t id = Global::GenerateId();
        // Negative ids of this size name the global panel timers.
        if (id >= -100 && id <= 0) continue;
        if (!UI_GridPanel::findRecord(id)) return id;
    }
}

bool LevelUpDue() {
    const auto& pd = player();
    const auto* levels = TableWrapper<playerData>::Instance;
    const playerData* row = levels ? levels->GetData(pd.Level()) : nullptr;
    // NextLvExp -1 marks a level with no next one. Reaching the number exactly is enough: Exp 100
    // with NextLvExp 100 is due.
    return row && row->NextLvExp != -1 && pd.Exp >= static_cast<int64_t>(row->NextLvExp);
}

}  // namespace cats::board

// ---- life -----------------------------------------------------------------------------------

void UI_GridPanel::setTimers(MyTimer::TimerManager* timers) {
    g_timers = timers;
}

MyTimer::TimerManager* UI_GridPanel::timerManager() {
    return g_timers ? g_timers : GameManager::timerManager();
}

void UI_GridPanel::awake() {
    if (isLive()) {
        // Goes through mInstance instead of capturing this, so a call after the panel is gone does
        // nothing.
        GameHooks::instance().rebuildBoard = [] {
            if (mInstance) mInstance->RefreshCatData();
        };
    }
    if (!UI_CatControl::mInstance) gameObject().addComponent<UI_CatControl>();
    cellNames_.reserve(kMaxCells);
    // The names 0 to 63 are made once; CreatePos gives them to the cells and canMergePair compares
    // them with OnDragName. CreatePos caps the cells at the same limit, so the index of an
    // existing cell is valid here too.
    for (int32_t i = 0; i < kMaxCells; ++i) cellNames_.push_back(std::to_string(i));
}

void UI_GridPanel::onDestroy() {
    // A panel that is not the live one must not take away the live one's hook.
    if (isLive()) {
        GameHooks::instance().rebuildBoard = nullptr;
    }
}

// ---- cells ----------------------------------------------------------------------------------

void UI_GridPanel::CreatePos(int32_t m_count) {
    m_count = std::clamp(m_count, 0, kMaxCells);
    // Deferred: a drop handler of a cat inside may still be running.
    for (engine::Transform* child : transform().children())
        cats::board::Discard(&child->gameObject());
    // The old cells may still exist for a while, but once they are out of Grids cellIndex gives -1
    // for them, and a drop on one is sent back.
    Grids.clear();
    // Entries for the old cells would otherwise block a new cell with the same index while the old
    // one is alive.
    pending_.clear();
    auto tpl = engine::ui::TemplateLibrary::instance().load(UIPrefab::Pos);
    for (int32_t i = 0; i < m_count; ++i) {
        engine::GameObject* cell = tpl ? tpl->instantiate(&transform()) : bareCell(&transform());
        if (!cell) cell = bareCell(&transform());
        cell->setName(cellNames_[static_cast<size_t>(i)]);
        cell->transform().setLocalScale({1, 1, 1});
        Grids.push_back(cell);
    }
}

engine::GameObject* UI_GridPanel::Cell(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= Grids.size()) return nullptr;
    engine::GameObject* cell = Grids[static_cast<size_t>(index)];
    return cell && !cell->isDestroyed() ? cell : nullptr;
}

int32_t UI_GridPanel::cellIndex(const engine::GameObject* cell) const {
    if (!cell) return -1;
    for (size_t i = 0; i < Grids.size(); ++i)
        if (Grids[i] == cell && !cell->isDestroyed()) return static_cast<int32_t>(i);
    return -1;
}

engine::GameObject* UI_GridPanel::GetEmptyGrid() const {
    for (size_t i = 0; i < Grids.size(); ++i) {
        engine::GameObject* cell = Cell(static_cast<int32_t>(i));
        // One live child is the bare frame; a cat's view would be a second. The record test below
        // is needed too, as a record can claim a cell that has no view in it.
        if (!cell || cats::board::LiveChildCount(cell->transform()) != 1) continue;
        if (!recordAt(static_cast<int32_t>(i))) return cell;
    }
    return nullptr;
}

bool UI_GridPanel::validCatCell(int32_t index) const {
    return Cell(index) != nullptr;
}

// ---- records to views -----------------------------------------------------------------------

bool UI_GridPanel::mendRecords(int32_t cells) {
    // Sorts the records into those that may stay, those without a valid cell and those the tables
    // do not know. Records standing correctly claim their cells in the first pass, so a misplaced
    // one cannot push them out. With 4 cells and records in cells 0, 0 and 9, the first stays, the
    // second moves to 1 and the third to 2.
    auto& pd = player();
    auto& list = pd.CatAllDataList;
    bool changed = false;
    std::vector<char> taken(static_cast<size_t>(std::max(cells, 0)), 0);
    std::vector<Player::CatAllData> kept, homeless;
    std::vector<Player::AirdropCat> back;
    kept.reserve(list.size());
    for (Player::CatAllData rec : list) {
        if (!cats::board::CatRow(rec.CatId)) {
            engine::Log::warningf(
                "board: cat {} in cell {} is not in the tables; it waits as a box", rec.CatId,
                rec.Index);
            // GenerateNewCat skips unknown cats, so this one stays in the queue until the tables
            // have its id.
            back.push_back({rec.CatId, rec.BoxType});
            changed = true;
            continue;
        }
        bool repeated = false;
        // The first holder of a Guid keeps it and later ones get a new one: views and timers are
        // keyed by Guid, so two records sharing it would replace each other's view.
        for (const auto& k : kept) repeated |= k.Guid == rec.Guid;
        for (const auto& h : homeless) repeated |= h.Guid == rec.Guid;
        if (repeated) {
            int64_t fresh = Global::GenerateId();
            auto used = [&](int64_t id) {
                for (const auto& r : list)
                    if (r.Guid == id) return true;
                return id >= -100 && id <= 0;
            };
            while (used(fresh)) fresh = Global::GenerateId();
            rec.Guid = fresh;
            changed = true;
        }
        // The range tests must come before taken is read, as they keep its index in bounds.
        if (rec.Index < 0 || rec.Index >= cells || taken[static_cast<size_t>(rec.Index)]) {
            homeless.push_back(rec);
            changed = true;
            continue;
        }
        taken[static_cast<size_t>(rec.Index)] = 1;
        kept.push_back(rec);
    }
    for (Player::CatAllData rec : homeless) {
        auto free = std::find(taken.begin(), taken.end(), 0);
        if (free != taken.end()) {
            const int32_t to = static_cast<int32_t>(free - taken.begin());
            engine::Log::warningf(
                "board: cat {} stood in cell {}, which it cannot; moved to cell {}", rec.CatId,
                rec.Index, to);
            *free = 1;
            rec.Index = to;
            kept.push_back(rec);
        } else {
            engine::Log::warningf(
                "board: cat {} stood in cell {}, which it cannot, and no cell is free; it waits "
                "as a box",
                rec.CatId, rec.Index);
            back.push_back({rec.CatId, rec.BoxType});
        }
    }
    if (!changed) return false;
    list = std::move(kept);
    // They were on the board already: they come back before the boxes that were waiting.
    pd.AirdropCatIdList.insert(pd.AirdropCatIdList.begin(), back.begin(), back.end());
    return true;
}

void UI_GridPanel::RefreshCatData() {
    auto& pd = player();
    const auto* levels = TableWrapper<playerData>::Instance;
    const playerData* row = levels ? levels->GetData(pd.Level()) : nullptr;
    // Without a row for the level, SpaceNum() supplies the cell count and the records are not
    // mended.
    int32_t cells = row ? row->SpaceNum : SpaceNum();
    if (!row) engine::Log::warningf("board: no row for player level {}", pd.Level());
    cells = std::clamp(cells, 0, kMaxCells);
    CreatePos(cells);
    GameConfigData::currentSpaceNum = cells;
    // Without the tables nothing can be judged; the records stay as they are.
    if (row && TableWrapper<catData>::Instance && mendRecords(cells))
        JsonHelper::Save(CacheKey::PlayerData, pd);
    // By position: showing a box may open it, which touches the list's flags (never its size).
    for (size_t i = 0; i < pd.CatAllDataList.size(); ++i) {
        // A copy, because showing a box can change the list entry's flags while the view is being
        // filled.
        const Player::CatAllData rec = pd.CatAllDataList[i];
        showRecord(rec, rec.BoxType);
        if (const catData* cat = cats::board::CatRow(rec.CatId);
            cat && cat->ID > 0 && cat->Lv > pd.CurrentMaxLv) {
            pd.CurrentMaxLv = cat->Lv;
            GameConfigData::currentMaxLv = cat->Lv;
        }
    }
    GenerateNewCat();
    if (screen_.onRebuilt) screen_.onRebuilt();
}

void UI_GridPanel::GenerateNewCat() {
    auto& pd = player();
    const int64_t free =
        static_cast<int64_t>(SpaceNum()) - static_cast<int64_t>(pd.CatAllDataList.size());
    if (free <= 0) return;
    auto& queue = pd.AirdropCatIdList;
    // Only entries at positions below the free count may be placed. With 2 free cells and 5
    // waiting, entries 1 and 0 are tried, in that order. Walking backwards keeps the positions
    // still to visit valid after an erase.
    for (size_t i = queue.size(); i-- > 0;) {
        if (static_cast<int64_t>(i) >= free) continue;
        const Player::AirdropCat entry = queue[i];
        // A cat the tables do not know keeps waiting; so does one that finds no cell.
        if (!cats::board::CatRow(entry.CatId)) continue;
        if (!GameManager::StoreItem(&gameObject(), entry)) continue;
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        JsonHelper::Save(CacheKey::PlayerData, pd);
    }
}

void UI_GridPanel::showRecord(const Player::CatAllData& record, int32_t boxType) {
    GameManager::CreateNewCatCell(Cell(record.Index), record, boxType);
}

void UI_GridPanel::storeRecords(bool rebuild) {
    Global::SaveDataAndRefreshUI(false);
    if (rebuild) RefreshCatData();
}

// ---- operations ------------------------------------------------------------------------------

bool UI_GridPanel::moveRecord(int64_t guid, int32_t targetIndex) {
    Player::CatAllData* rec = findRecord(guid);
    // The record changes only after these checks, so after false the caller can restore the view
    // from the old Index.
    if (!rec || rec->IsBox || !validCatCell(targetIndex) || recordAt(targetIndex)) return false;
    rec->Index = targetIndex;
    const catData* row = cats::board::CatRow(rec->CatId);
    // A top-level cat takes the full rebuild, which remakes its view too, so the steps below are
    // skipped.
    if (row && row->Lv == GameConfigData::maxCatLv) {
        storeRecords(true);
        return true;
    }
    const Player::CatAllData copy = *rec;
    discardView(guid);
    showRecord(copy, 1);
    storeRecords(false);
    GenerateNewCat();
    return true;
}

bool UI_GridPanel::swapRecords(int64_t draggedGuid, int64_t targetGuid, bool isMaxLv) {
    Player::CatAllData* a = findRecord(draggedGuid);
    Player::CatAllData* b = findRecord(targetGuid);
    if (!a || !b || a == b || a->IsBox || b->IsBox || a->Index == b->Index) return false;
    // A cell whose presentation is still pending is left alone until removePending or a rebuild
    // clears its entry.
    if (presentationPending(a->Index) || presentationPending(b->Index)) return false;
    std::swap(a->Index, b->Index);
    if (isMaxLv) {
        storeRecords(true);
        return true;
    }
    const Player::CatAllData ca = *a, cb = *b;
    // Both old views are hidden before either new one appears, as a drop has already hung them in
    // each other's cells.
    discardView(draggedGuid);
    discardView(targetGuid);
    showRecord(ca, 1);
    showRecord(cb, 1);
    storeRecords(false);
    GenerateNewCat();
    return true;
}

bool UI_GridPanel::mergeRecords(int64_t draggedGuid, int64_t targetGuid) {
    auto& pd = player();
    const Player::CatAllData* a = findRecord(draggedGuid);
    const Player::CatAllData* b = findRecord(targetGuid);
    // The refusals all come before the first erase, so after false both cats are still there to be
    // restored.
    if (!a || !b || a == b || a->IsBox || b->IsBox || a->CatId != b->CatId) return false;
    if (presentationPending(a->Index) || presentationPending(b->Index)) return false;
    const catData* row = cats::board::CatRow(a->CatId);
    if (!row || row->ID == GameConfigData::maxCatLv) return false;
    const catData* next = cats::board::CatRow(row->NextCatID);
    if (!next) return false;
    // Taken now because the erases below leave a and b dangling; row and next point into the
    // tables and stay valid.
    const int32_t target = b->Index;
    const int32_t catId = a->CatId;

    eraseRecord(draggedGuid);
    eraseRecord(targetGuid);
    // The first merge ends the tutorial's board part; the guide moves on from its drag step.
    pd.guide = 1;
    Tutorial::onMerge();
    engine::Log::guard(&Global::SaveInfo);
    if (auto* change = screen_.changeBtn1.get(); change && !change->interactable())
        change->setInteractable(true);

    Player::CatAllData result;
    // The result is a new record with a Guid of its own, not one of the merged cats living on.
    result.Guid = cats::board::NewGuid();
    result.CatId = next->ID;
    result.Index = target;
    result.setProduceGoldPreSecond(next->ProduceGoldPreSecond);
    pd.CatAllDataList.push_back(result);

    if (pd.CurrentMaxLv < next->Lv) {
        GameConfigData::currentMaxLv = next->Lv;
        pd.CurrentMaxLv = next->Lv;
        pd.setCurCatid(next->Lv);
        // While this flag is set, refreshLeaveButtons below keeps the start and challenge buttons
        // off.
        GameConfigData::mIsGetNewCat = true;
        if (screen_.onNewTopLevel) screen_.onNewTopLevel();
    }
    // Set before showRecord, since the presentation of the new cat reads them.
    GameConfigData::mNewCatIndex = target;
    GameConfigData::mCompoundCatId = catId;
    discardView(draggedGuid);
    discardView(targetGuid);
    showRecord(result, 1);
    // Consumed by the presentation; cleared here too should the cell be missing.
    GameConfigData::mNewCatIndex = -1;
    GameConfigData::mCompoundCatId = 0;

    // The experience comes from the row of the merged cats, counted once, not from the result. It
    // must be added before refreshLeaveButtons, which asks LevelUpDue.
    pd.Exp += row->Exp;
    refreshLeaveButtons();
    engine::Log::guard([&] { Global::SetAchievementState(next->Lv); });
    engine::Log::guard([] { Global::SetTaskState(1); });
    storeRecords(false);
    ResetPos();
    return true;
}

bool UI_GridPanel::sellRecord(int64_t guid) {
    const Player::CatAllData* rec = findRecord(guid);
    if (!rec || rec->IsBox) return false;
    const catData* row = cats::board::CatRow(rec->CatId);
    if (!row) return false;
    // An empty price sells for 0. The text is parsed here as a trial, so an unreadable price
    // refuses the sale before the cat is erased.
    const std::string gold = row->RecoverGold.empty() ? "0" : row->RecoverGold;
    try {
        (void)BigGold::parse(gold);
    } catch (const std::exception& e) {
        engine::Log::errorf("board: cat {} has no readable sale price \"{}\": {}", row->ID, gold,
                            e.what());
        return false;
    }
    eraseRecord(guid);
    discardView(guid);
    if (screen_.exists()) {
        cats::board::PlaySound(screen_.deleteSound.get());
        if (auto* holder = screen_.deleteEffects.get()) {
            GameManager::CreateEffect(holder, UIPrefab::Destroy);
            if (engine::Transform* first = holder->transform().child(0))
                engine::destroy(&first->gameObject(), kDeleteEffectSeconds);
        }
    }
    Global::AddGold(gold);
    if (screen_.exists() && screen_.onSold) screen_.onSold();
    storeRecords(false);
    ResetPos();
    GenerateNewCat();
    return true;
}

// Asks more than mergeRecords does: both cats must also have a view, and neither may be in the
// player's hand, judged by its drag component and by the cell name in OnDragName.
bool UI_GridPanel::canMergePair(int32_t fromIndex, int32_t toIndex) const {
    if (fromIndex == toIndex || !validCatCell(fromIndex) || !validCatCell(toIndex)) return false;
    const Player::CatAllData* a = recordAt(fromIndex);
    const Player::CatAllData* b = recordAt(toIndex);
    if (!a || !b || a->IsBox || b->IsBox || a->CatId != b->CatId) return false;
    const catData* row = cats::board::CatRow(a->CatId);
    if (!row || row->ID == GameConfigData::maxCatLv || !cats::board::CatRow(row->NextCatID))
        return false;
    if (presentationPending(fromIndex) || presentationPending(toIndex)) return false;
    const std::string& dragging = player().OnDragName;
    for (const Player::CatAllData* r : {a, b}) {
        UI_CatItem* view = View(r->Guid);
        if (!view || (view->Drag() && view->Drag()->isDragging())) return false;
        if (!dragging.empty() && dragging == cellNames_[static_cast<size_t>(r->Index)])
            return false;
    }
    return true;
}

bool UI_GridPanel::mergePair(int32_t fromIndex, int32_t toIndex) {
    if (!canMergePair(fromIndex, toIndex)) {
        restoreCell(fromIndex);
        restoreCell(toIndex);
        return false;
    }
    return mergeRecords(recordAt(fromIndex)->Guid, recordAt(toIndex)->Guid);
}

// ---- views and state --------------------------------------------------------------------------

Player::CatAllData* UI_GridPanel::findRecord(int64_t guid) {
    for (auto& r : records())
        if (r.Guid == guid) return &r;
    return nullptr;
}

Player::CatAllData* UI_GridPanel::recordAt(int32_t index) const {
    for (auto& r : records())
        if (r.Index == index) return &r;
    return nullptr;
}

UI_CatItem* UI_GridPanel::View(int64_t guid) const {
    // An entry can outlive its view, so a found Guid may still give null.
    auto it = views_.find(guid);
    return it == views_.end() ? nullptr : it->second.get();
}

UI_CatItem* UI_GridPanel::viewAt(int32_t index) const {
    const Player::CatAllData* rec = recordAt(index);
    return rec ? View(rec->Guid) : nullptr;
}

bool UI_GridPanel::presentationPending(int32_t index) const {
    for (const Pending& p : pending_)
        if (p.index == index && p.cell.alive()) return true;
    return false;
}

void UI_GridPanel::addPending(int32_t index, int64_t guid, engine::GameObject* cell) {
    pending_.push_back({index, guid, engine::Handle<engine::GameObject>(cell)});
}

void UI_GridPanel::removePending(int64_t guid) {
    std::erase_if(pending_, [&](const Pending& p) { return p.guid == guid; });
}

void UI_GridPanel::registerView(int64_t guid, UI_CatItem* view) {
    auto& slot = views_[guid];
    // One Guid has one view: an older one is discarded. Its onDestroy comes later and calls
    // forgetView, when the slot already holds the new view.
    if (UI_CatItem* old = slot.get(); old && old != view) cats::board::Discard(&old->gameObject());
    slot = engine::Handle<UI_CatItem>(view);
}

void UI_GridPanel::forgetView(int64_t guid, const UI_CatItem* view) {
    auto it = views_.find(guid);
    // Removes the entry only if it still names this view, so a late call from a replaced one
    // leaves its successor in place. The raw pointer is compared because the view is being
    // destroyed.
    if (it != views_.end() && it->second.rawUnchecked() == view) views_.erase(it);
}

void UI_GridPanel::discardView(int64_t guid) {
    // The entry in views_ stays until the view's onDestroy calls forgetView or registerView
    // overwrites it.
    if (UI_CatItem* view = View(guid)) cats::board::Discard(&view->gameObject());
}

void UI_GridPanel::restoreCell(int32_t index) {
    // The record decides: a missing view is made anew, one hanging elsewhere is moved in, and one
    // in the player's hand or in a cell with a pending presentation is left alone.
    engine::GameObject* cell = Cell(index);
    const Player::CatAllData* rec = recordAt(index);
    if (!cell || !rec || presentationPending(index)) return;
    UI_CatItem* view = View(rec->Guid);
    if (!view) {
        showRecord(*rec, rec->BoxType);
        return;
    }
    if (view->Drag() && view->Drag()->isDragging()) return;
    if (view->transform().parent() != &cell->transform()) {
        view->transform().setParent(&cell->transform(), false);
        view->transform().setLocalPosition({0, 0, 0});
        view->transform().setLocalScale({1.2f, 1.2f, 1.0f});
    }
    if (auto* ray = view->rayCatcher()) ray->setRaycastTarget(true);
    if (auto* canvas = view->ownCanvas()) {
        canvas->setSortingOrder(MoveCat::kRestOrder);
        canvas->setOverrideSorting(false);
    }
}

// Only switches the highlights off; no cat is moved.
void UI_GridPanel::ResetPos() {
    for (engine::GameObject* cell : Grids) {
        if (!cell || cell->isDestroyed()) continue;
        if (engine::Transform* stroke = cell->transform().find(kStrokePath))
            stroke->gameObject().setActive(false);
    }
}

void UI_GridPanel::refreshLeaveButtons() {
    // The two buttons stay off while a new top cat is flagged or a level-up is due.
    const bool free = !GameConfigData::mIsGetNewCat && !cats::board::LevelUpDue();
    setButton(screen_.startGameBtn, free);
    setButton(screen_.challengeBtn, free);
}

void UI_GridPanel::onEnable() {
    // A cat that was in the air when the screen went away lands in its cell again.
    for (size_t i = 0; i < Grids.size(); ++i) {
        // Cells without a view are skipped, since restoreCell would create one for their record.
        // Before the first CreatePos, Grids is empty and nothing happens.
        if (viewAt(static_cast<int32_t>(i))) restoreCell(static_cast<int32_t>(i));
    }
}
