// A headless board on the manual clock with the real tables and templates: a root canvas, a
// screen with the board's grid (the main panel's layout), a delete area, the panel timers, and
// pointer input in layout coordinates. Checks that the records and the cat views agree.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameHooks.h"
#include "src/board/BoardComponents.h"
#include "src/board/MoveCat.h"
#include "src/board/UI_CatItem.h"
#include "src/board/UI_GridPanel.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableManager.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/playerData.h"
#include "src/ui/TimerManager.h"
#include "src/ui/UiComponents.h"
#include "tests/support/TempDir.h"

namespace board_test {

// The main panel's board: same grid layout, a delete area below it.
inline constexpr const char* kScreen = R"({
  "name": "Screen", "rect": { "stretch": true },
  "children": [
    { "name": "Board", "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0], "size": [900, 1010],
                                 "pos": [540, 1000] },
      "children": [
        { "name": "Grid", "rect": { "stretch": true },
          "components": [ { "type": "GridLayoutGroup", "padding": [54, 54, 42, 42], "cellSize": [250, 220],
                            "spacing": [18, 16], "constraint": "columns", "constraintCount": 3,
                            "childAlignment": "MiddleCenter" },
                          { "type": "UI_GridPanel" } ] }
      ] },
    { "name": "Delete", "tag": "Delete",
      "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0], "size": [200, 160], "pos": [900, 1700] },
      "components": [ { "type": "Graphic", "color": "#00000000" } ],
      "children": [ { "name": "Effects", "rect": { "size": [10, 10] } } ] }
  ]
})";

// One board record in short form for setBoard. With the defaults, {0, 1} is an open cat, and {3,
// 5, true} is a closed box of type 1 in cell 3.
struct Cat {
    int32_t index;
    int32_t catId;
    bool box = false;
    int32_t boxType = 1;
};

using ::TempDir;

// Each test gets a fresh fixture, but the code under test reaches the clock, records, timers and
// hooks through globals, so SetUp installs them and TearDown withdraws them. A test usually fills
// the records with setBoard, calls RefreshCatData on the grid to build the views, acts through
// pointer input, passes time with frame or run, and ends with agree.
class BoardTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The component types must be registered before SetUp
    // instantiates the screen template, which names UI_GridPanel.
    static void SetUpTestSuite() {
        registerGameUiComponents();
        registerBoardComponents();
        TableManager::firstLoadTablesNow();
        TableManager::loadTablesNow();
    }

    void SetUp() override {
        engine::setClock(&clock);
        engine::Prefs::open(dir.path() / "prefs.db");
        Player::PlayerRecords::setCurrent(&records);
        // Hooks and run state are global and could carry over from an earlier test, so they are
        // cleared here as well as in TearDown.
        GameHooks::instance() = GameHooks{};
        GameConfigData::resetRunState();
        Global::SetconfigData();
        engine::ui::Screen::setResolution(1080, 1920);
        eng = std::make_unique<engine::Engine>();
        UI_GridPanel::setTimers(&timers);
        engine::ui::TemplateLibrary::instance().add("Test/BoardScreen", kScreen);
        canvas = engine::GameObject::create("Canvas");
        engine::ui::ensureRect(*canvas);
        canvas->addComponent<engine::ui::Canvas>();
        canvas->addComponent<engine::ui::CanvasScaler>()->setMatchWidthOrHeight(1.0f);
        screen = engine::ui::TemplateLibrary::instance().instantiate("Test/BoardScreen",
                                                                     &canvas->transform());
        // The find results are used without a null check, so these paths must match the object
        // names in kScreen.
        grid = screen->transform().find("Board/Grid")->gameObject().getComponent<UI_GridPanel>();
        deleteArea = &screen->transform().find("Delete")->gameObject();
        auto& link = grid->screen();
        link.panel = engine::Handle<engine::GameObject>(screen);
        link.deleteArea = engine::Handle<engine::GameObject>(deleteArea);
        link.deleteEffects = engine::Handle<engine::GameObject>(
            &deleteArea->transform().find("Effects")->gameObject());
    }

    void TearDown() override {
        // The engine goes first, while the timers, records and clock are still installed for
        // whatever its objects do as they are destroyed. After that no global keeps a pointer to a
        // member of this fixture.
        eng.reset();
        UI_GridPanel::setTimers(nullptr);
        GameHooks::instance() = GameHooks{};
        GameConfigData::resetRunState();
        Player::PlayerRecords::setCurrent(nullptr);
        engine::Prefs::close();
        engine::setClock(nullptr);
    }

    // ---- records ----
    Player::PlayerData& pd() { return GameManager::PlayerData(); }
    // Replaces the records only; the views follow when the grid is refreshed. Guids count up from
    // 1000 in list order, so the third cat gets 1002. The level and the queue of waiting boxes
    // stay as they were.
    void setBoard(const std::vector<Cat>& cats) {
        pd().CatAllDataList.clear();
        int64_t guid = 1000;
        for (const Cat& c : cats) {
            Player::CatAllData r;
            r.Guid = guid++;
            r.Index = c.index;
            r.CatId = c.catId;
            r.IsBox = c.box;
            r.BoxType = c.boxType;
            pd().CatAllDataList.push_back(r);
        }
    }
    const Player::CatAllData* at(int32_t index) { return grid->recordAt(index); }
    // Gives 0 for an empty cell, where at gives null, so a test can compare without checking the
    // pointer first.
    int32_t catAt(int32_t index) {
        const auto* r = at(index);
        return r ? r->CatId : 0;
    }
    // The row is dereferenced unchecked, so the id must be in the tables.
    static const catData& row(int32_t id) { return *TableWrapper<catData>::Instance->GetData(id); }
    static const playerData& level(int32_t lv) {
        return *TableWrapper<playerData>::Instance->GetData(lv);
    }

    // ---- time ----
    void frame(float dt = 1.0f / 60.0f) {
        // The clock moves before the engine and the timers, so both see the new time within the
        // same frame.
        clock.advanceSeconds(dt);
        eng->step(dt);
        timers.tick(dt);
    }
    void run(float seconds) {
        // Rounds to whole frames, so that a float product just under a whole number does not lose
        // one: 2.1 s gives 126 frames.
        const int n = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < n; ++i) frame();
    }

    // ---- input (layout coordinates) ----
    engine::ui::EventSystem& events() { return engine::ui::UiSystem::of(*eng).events(); }
    engine::ui::Point centre(engine::GameObject* go) {
        // Layout runs first, so that the bounds reflect changes made since the last frame. The
        // object must not be null, which means cellCentre needs an index that has a cell.
        engine::ui::UiSystem::of(*eng).layout();
        const auto b = engine::ui::RectTransform::of(*go)->worldBounds();
        return {b.x + b.w / 2, b.y + b.h / 2};
    }
    engine::ui::Point cellCentre(int32_t index) { return centre(grid->Cell(index)); }
    void press(engine::ui::Point from, int pointer = 0) { events().pointerDown(from, pointer); }
    void moveTo(engine::ui::Point from, engine::ui::Point to, int pointer = 0, int steps = 6) {
        // The start point itself is not sent. With 6 steps, a move from y 0 to y 120 reports 20,
        // 40 and so on up to 120.
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            events().pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t},
                                 pointer);
        }
    }
    void release(engine::ui::Point at, int pointer = 0) { events().pointerUp(at, pointer); }
    // No frame passes between press and release, so timers and animations stand still during the
    // whole drag.
    void drag(engine::ui::Point from, engine::ui::Point to, int pointer = 0) {
        press(from, pointer);
        moveTo(from, to, pointer);
        release(to, pointer);
    }
    // Both centres are measured before the press, so lifting the cat cannot shift the target.
    void dragCell(int32_t from, int32_t to) { drag(cellCentre(from), cellCentre(to)); }
    void tap(engine::ui::Point p) {
        events().pointerDown(p);
        events().pointerUp(p);
    }

    // ---- views ----
    // Live cat views standing in the cell.
    std::vector<UI_CatItem*> viewsIn(int32_t index) {
        std::vector<UI_CatItem*> out;
        engine::GameObject* cell = grid->Cell(index);
        // An index without a cell counts as having no views.
        if (!cell) return out;
        for (engine::Transform* t : cell->transform().children()) {
            // A destroyed or switched-off child may still be listed under the cell but does not
            // count as standing there.
            if (t->gameObject().isDestroyed() || !t->gameObject().activeSelf()) continue;
            if (auto* v = t->gameObject().getComponent<UI_CatItem>()) out.push_back(v);
        }
        return out;
    }
    std::vector<UI_CatItem*> allViews() {
        std::vector<UI_CatItem*> out;
        // Searches the whole screen, so it also finds a view that has been lifted out of its cell.
        for (auto* v : screen->getComponentsInChildren<UI_CatItem>())
            if (!v->gameObject().isDestroyed()) out.push_back(v);
        return out;
    }

    // Every record stands in a cell of the board, alone, with a known cat, and is shown there by
    // exactly one view (or by the merge presentation, or is the cat in the player's hand); no
    // view shows anything else.
    ::testing::AssertionResult agree() {
        // Works in three passes and returns the first mismatch as text: the records by themselves,
        // then each record against its cell, then the views against the records.
        const auto& list = pd().CatAllDataList;
        std::set<int32_t> cells;
        std::set<int64_t> guids;
        for (const auto& r : list) {
            // Comes first because the later passes look cells up by this index.
            if (r.Index < 0 || r.Index >= grid->SpaceNum())
                return ::testing::AssertionFailure() << "cat " << r.CatId << " in cell " << r.Index;
            if (!cells.insert(r.Index).second)
                return ::testing::AssertionFailure() << "two records in cell " << r.Index;
            if (!guids.insert(r.Guid).second)
                return ::testing::AssertionFailure() << "Guid " << r.Guid << " twice";
            if (!TableWrapper<catData>::Instance->GetData(r.CatId))
                return ::testing::AssertionFailure() << "unknown cat " << r.CatId;
        }
        // Null when the player holds nothing.
        UI_CatItem* held = MoveCat::dragged();
        size_t expectedViews = 0;
        for (const auto& r : list) {
            const auto views = viewsIn(r.Index);
            // While a merge is being presented, the record already holds the result but its view
            // is not there yet. The record is therefore left out of the expected count.
            if (grid->presentationPending(r.Index)) {
                if (!views.empty())
                    return ::testing::AssertionFailure()
                           << "cell " << r.Index << " shows a cat during its merge";
                continue;
            }
            // Counted before the check for a held cat, because a held view is missing from its
            // cell but still found by allViews. With three records, one merging and one held, two
            // views are expected.
            ++expectedViews;
            if (held && held->Guid() == r.Guid) {
                if (!views.empty())
                    return ::testing::AssertionFailure() << "dragged cat also in cell " << r.Index;
                continue;
            }
            // The size is tested first, so views[0] is read only when it exists.
            if (views.size() != 1 || views[0]->Guid() != r.Guid)
                return ::testing::AssertionFailure()
                       << "cell " << r.Index << " has " << views.size() << " views for cat "
                       << r.CatId;
            if (views[0]->IsBox() != r.IsBox)
                return ::testing::AssertionFailure() << "box state differs in cell " << r.Index;
        }
        const auto views = allViews();
        // Catches leftover views that stand outside the cells, which the pass over the records
        // cannot see.
        if (views.size() != expectedViews)
            return ::testing::AssertionFailure()
                   << views.size() << " views for " << expectedViews << " shown records";
        // A held view is not looked up by itself above, so equal totals could hide a stray view
        // making up for a missing one.
        for (int32_t i = 0; i < grid->SpaceNum(); ++i) {
            if (!grid->recordAt(i) && !viewsIn(i).empty())
                return ::testing::AssertionFailure() << "a view in empty cell " << i;
        }
        return ::testing::AssertionSuccess();
    }

    // The clock, records and timers are handed to globals by address, so they have to outlive the
    // engine's use of them.
    engine::ManualClock clock;
    TempDir dir;
    Player::PlayerRecords records;
    MyTimer::TimerManager timers;
    std::unique_ptr<engine::Engine> eng;
    // These pointers are set in SetUp and own nothing; they must not be used once TearDown has
    // reset the engine.
    engine::GameObject* canvas = nullptr;
    engine::GameObject* screen = nullptr;
    engine::GameObject* deleteArea = nullptr;
    UI_GridPanel* grid = nullptr;
};

}  // namespace board_test
