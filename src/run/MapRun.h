// The rules of one map run without any drawing: the laid path, the cat's position and heading,
// the frame step that moves it and judges the taps, the jump, the check tiles, the pearls it
// touches and the tutorial of map 1. The map panel draws this state and feeds it frames and
// taps; tests, the solver and the benchmark drive it alone.
//
// World units: one cell of the grid is `Scale` wide (the run's grid is scaled as a whole), cell
// (x, y) covers [x, x + 1) × [y, y + 1) cells, and the cat starts in the middle of cell (0, 0).
//
// Sections: state, start, frame step, taps and next action, end, pearls, tutorial.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "src/run/RunPath.h"
#include "src/tables/mapsData.h"

struct catData;

class MapRun {
public:
    // ---- state ------------------------------------------------------------------------------
    enum class Outcome { Running, Won, Lost };
    static constexpr float JumpDistance = 3.0f;
    static constexpr float kCatHalfSize = 0.3f;  // of the cat's box, in cells

    RunPath path;
    std::optional<mapsData> mapsdata;
    int32_t mapId = 0;

    engine::Vec2 pos1;    // the cat's world position
    float rotationZ = 0;  // the cat's heading: 0 along +y, 90 toward -x, -90 toward +x
    float speed = 0, judgmentSize = 0, Finaljumpdistance = 0;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    RunCell cellPos;
    engine::Vec2 startpos;                                // where the jump began; zero means none
    int FoucsNode = -1, FoucsNode1 = -1, ArrowData = -1;  // node indices, -1 none
    Direction MoveDirection = Direction::Up;
    Direction direction = Direction::Up;  // kept while airborne
    float Rotationangle = 0;              // the camera tilt the run asks for
    bool IsShow = false, IsJump = false, IsLose = false, m_IsClick = true;
    int32_t m_TutorialNum = 0;
    int32_t m_GemCount = 0;
    bool fingerShown = false;   // map 1: the hint finger
    bool tutorialOpen = false;  // map 1: the overlay waits for its tap

    // What the last step did, for the panel's sounds, animations and overlays.
    struct Events {
        bool jumped = false, landed = false, won = false, lost = false, tutorial = false;
        int pearls = 0;
    } events;

    // The cat's box is tested against the overlay here unless the engine's contacts report the
    // cells it touches (TouchCell), as in the map panel.
    bool selfContacts = true;

    // A challenge's chained path: only the last node's "E" wins, a check tile always moves the
    // cat up, and `m_CurrentIndex` follows the nodes the cat stands on.
    bool challenge = false;
    int32_t m_CurrentIndex = 0;

    Outcome outcome = Outcome::Running;
    int lostAt = -1;  // the focus node when the run was lost

    // ---- start ------------------------------------------------------------------------------
    MapRun() = default;
    // Lays the map and places the cat; `cat` may be null (speed and tolerance stay as they
    // were). False, with a log line, when there is nothing to run (no such map, a direction
    // that is neither climbing nor descending, fewer than two nodes): the run is then lost.
    bool Start(int32_t mapId, const catData* cat);
    // A fresh run that keeps the speed and tolerance of the last one.
    void Reset();
    // Runs an already laid `path` with the speed, scale and jump of `row` (the challenge).
    bool startRun(const mapsData& row, RunPath laid, const catData* cat);

    // ---- frame step ---------------------------------------------------------------------------
    // One frame of `dt` scaled seconds; `tapped`: a press of the primary pointer began.
    void Step(float dt, bool tapped);

    // ---- taps and next action -----------------------------------------------------------------
    void Operating();
    void FindNextAction();
    void FindNext();
    void ResetJumpState();
    void GetXRange();
    void GetYRange(int node);
    bool canTap() const;

    // ---- end ----------------------------------------------------------------------------------
    void BattleResultWin();
    void BattleResultLose();
    void GamePause() {
        IsShow = true;
        m_IsClick = false;
    }
    void ClickCarryOn() {
        IsShow = false;
        m_IsClick = true;
    }

    // ---- pearls -------------------------------------------------------------------------------
    // The cat began touching `cell` of the overlay: its pearl or arrow goes, a pearl counts.
    void touchCell(RunCell cell);

    // ---- tutorial -----------------------------------------------------------------------------
    void TheFirstMapTutorial(int node);
    void ShowTutorial(int node);
    void ClickTutorial();

    // Helpers of the grid.
    float cellSize() const { return mapsdata ? mapsdata->Scale : 1.0f; }
    engine::Vec2 cellToWorld(RunCell c) const { return {c.x * cellSize(), c.y * cellSize()}; }
    RunCell worldToCell(engine::Vec2 p) const;
    bool climbing() const { return mapsdata && mapsdata->Direction == 1; }
    const mapNodeData* node(int i) const {
        return i >= 0 && static_cast<size_t>(i) < path.linkedPoints.size()
                   ? &path.linkedPoints[static_cast<size_t>(i)]
                   : nullptr;
    }

private:
    // A fresh run that keeps the speed and tolerance of the last one (a missing cat row).
    MapRun(float keptSpeed, float keptJudgment);
    void moveUp(float dt, float sign);
    void moveByMap(float dt);
    void touchOverlay();

    std::vector<RunCell> touching_;
};
