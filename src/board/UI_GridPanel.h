// UI_GridPanel: the cat board on the main screen. It owns the cells (copies of "Prefabs/UI/Pos",
// named "0", "1", ... in index order) and every board operation: move, swap, merge, sell, the
// merge for auto merge, the rebuild from the records and the placing of waiting boxes.
//
// The player's records are the truth: PlayerData.CatAllDataList (what stands in which cell) and
// PlayerData.AirdropCatIdList (boxes waiting for a free cell). Every operation checks the records,
// changes them, stores them and only then recreates the affected cat views. A view is found by its
// record's Guid, never by where its object happens to hang, so a cat that is being dragged or slid
// cannot be shown twice or lost. An operation that cannot apply returns false and changes nothing.
//
// Sections: the main screen link, cells, records to views, operations, views and state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/LiveObject.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class Transform;
namespace ui {
class Button;
class SoundPlayer;
}  // namespace ui
}  // namespace engine
namespace MyTimer {
class TimerManager;
}
namespace Player {
struct CatAllData;
}
struct catData;
class UI_CatItem;

// What the board asks of the screen it stands on. The main screen fills it when it starts; every
// member may stay empty (no main screen: the board still changes and stores the records).
struct BoardScreen {
    engine::Handle<engine::GameObject> deleteArea;        // m_DeleteObj, grows while dragging
    engine::Handle<engine::GameObject> deleteEffects;     // m_DeleteEffectsObj
    engine::Handle<engine::ui::SoundPlayer> deleteSound;  // m_DelectBtn
    // Disabled from a merge until its get-cat / level-up hand-off ran.
    engine::Handle<engine::ui::Button> startGameBtn, challengeBtn;
    engine::Handle<engine::ui::Button> changeBtn1;  // enabled by the first merge
    engine::Handle<engine::GameObject> panel;       // its local scale sizes the highlights
    std::function<void()> onNewTopLevel;            // worship red point, the buy offer again
    std::function<void(bool isRefreshCat)> refreshPlayerInfo;
    // After every rebuild: restart the timed events, the UFO speed-up effect, the red points.
    std::function<void()> onRebuilt;
    std::function<void()> onSold;  // after a sale's gold is credited: its coins fly

    bool exists() const { return panel.alive(); }
};

class UI_GridPanel : public engine::Behaviour,
                     public engine::LiveBehaviour<UI_GridPanel, engine::LiveWins::First> {
public:
    static inline UI_GridPanel* const& mInstance = live_;
    // The panel timers every cat view registers with: these, else the game manager's.
    static void setTimers(MyTimer::TimerManager* timers);
    static MyTimer::TimerManager* timerManager();

    BoardScreen& screen() { return screen_; }

    // ---- cells ----
    std::vector<engine::GameObject*> Grids;
    // Replaces every cell by m_count new ones.
    void CreatePos(int32_t m_count);
    // The empty cell of the lowest index, or null.
    engine::GameObject* GetEmptyGrid() const;
    engine::GameObject* Cell(int32_t index) const;
    // The index a cell of this board stands for, or -1.
    int32_t cellIndex(const engine::GameObject* cell) const;

    // ---- records to views ----
    // The whole board again from the records (size from the player level's SpaceNum). Records
    // that cannot stand where they say (outside the board, a second one in a cell, a cat the
    // tables do not know) are mended first, logged, and stored.
    void RefreshCatData();
    // Oldest waiting boxes into free cells, as far as the record count leaves room.
    void GenerateNewCat();

    // ---- operations (false: refused, nothing changed) ----
    bool moveRecord(int64_t guid, int32_t targetIndex);
    bool swapRecords(int64_t draggedGuid, int64_t targetGuid, bool isMaxLv);
    // The result stands in the target's cell.
    bool mergeRecords(int64_t draggedGuid, int64_t targetGuid);
    bool sellRecord(int64_t guid);
    // Auto merge: the cats in two cells, the result in toIndex. Refused for a dragged cat, a cat
    // whose view is not there (a merge presentation), a box, different cats or the top level;
    // a refused pair gets its views back into their cells.
    bool mergePair(int32_t fromIndex, int32_t toIndex);
    bool canMergePair(int32_t fromIndex, int32_t toIndex) const;

    // ---- views and state ----
    UI_CatItem* View(int64_t guid) const;
    // The view of the record in this cell (null while none shows it).
    UI_CatItem* viewAt(int32_t index) const;
    Player::CatAllData* recordAt(int32_t index) const;
    static Player::CatAllData* findRecord(int64_t guid);
    // A merge result waits for its presentation to end in this cell.
    bool presentationPending(int32_t index) const;
    size_t pendingPresentations() const { return pending_.size(); }
    // The record's view back in its cell, or made again; a dragged one is left alone.
    void restoreCell(int32_t index);
    // Highlights off in every cell.
    void ResetPos();
    // Shows the record in its cell (a fresh view, or the merge presentation).
    void showRecord(const Player::CatAllData& record, int32_t boxType);
    // Drops the record's view (whichever object it hangs under).
    void discardView(int64_t guid);

    // Bookkeeping used by the views and the presentation.
    void registerView(int64_t guid, UI_CatItem* view);
    void forgetView(int64_t guid, const UI_CatItem* view);
    void addPending(int32_t index, int64_t guid, engine::GameObject* cell);
    void removePending(int64_t guid);
    int32_t SpaceNum() const { return static_cast<int32_t>(Grids.size()); }
    // The start-game and challenge buttons stay off while a get-cat or level-up hand-off is due.
    void refreshLeaveButtons();

    static constexpr const char* kStrokePath = "Pos/Stroke";

protected:
    void awake() override;
    void onEnable() override;
    void onDestroy() override;

private:
    struct Pending {
        int32_t index;
        int64_t guid;
        engine::Handle<engine::GameObject> cell;
    };
    // Records outside the board, doubled in a cell, unknown or with a repeated Guid.
    bool mendRecords(int32_t cells);
    bool validCatCell(int32_t index) const;
    void storeRecords(bool rebuild);

    BoardScreen screen_;
    std::unordered_map<int64_t, engine::Handle<UI_CatItem>> views_;
    std::vector<Pending> pending_;
    std::vector<std::string> cellNames_;  // "0", "1", ... made once
};

// ---- shared helpers -----------------------------------------------------------------------------
namespace cats::board {
// The cat row of an id, or null.
const catData* CatRow(int32_t id);
// Children that are not on their way out.
size_t LiveChildCount(const engine::Transform& t);
// Hides the object at once and destroys it at the end of the frame.
void Discard(engine::GameObject* go);
// Plays the player's first clip (the sound manager is its handler); a null player is silence.
void PlaySound(engine::ui::SoundPlayer* player);
// A record id no record of the board carries yet.
int64_t NewGuid();
// The experience of the current level is full (the top level never is).
bool LevelUpDue();
}  // namespace cats::board
