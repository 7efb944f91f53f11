// The run's rules as the design states them, one frame at a time (see MapRun.h).
//
// Sections: start, frame step, taps and next action, end, pearls, tutorial.
#include "src/run/MapRun.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"

// ---- start ------------------------------------------------------------------------------------

bool MapRun::Start(int32_t id, const catData* cat) {
    Reset();
    // Set after Reset, which would clear it; Step runs the tutorial only for map 1.
    mapId = id;
    const auto* maps = TableWrapper<mapsData>::Instance;
    const mapsData* row = maps ? maps->GetData(id) : nullptr;
    if (!row) {
        engine::Log::errorf("run: no map {} in the tables", id);
        BattleResultLose();
        return false;
    }
    return startRun(*row, LayMap(*row), cat);
}

bool MapRun::startRun(const mapsData& row, RunPath laid, const catData* cat) {
    mapsdata = row;
    // Without a cat row, speed and judgmentSize keep their earlier values, which Reset carries
    // over.
    if (cat) {
        speed = row.Speed * row.Scale * (1 - cat->Slowdown);
        judgmentSize = cat->JudgmentSize * row.Scale;
    }
    Finaljumpdistance = JumpDistance / (1 / row.Scale);
    path = std::move(laid);
    pos1 = {0.5f * row.Scale, 0.5f * row.Scale};
    cellPos = worldToCell(pos1);
    if (path.linkedPoints.size() < 2) {
        // Nothing to run on: the cat would stand still for ever.
        engine::Log::errorf("run: map {} lays {} tiles, too few to run", row.ID,
                            path.linkedPoints.size());
        BattleResultLose();
        return false;
    }
    FindNextAction();
    return true;
}

// Replaces the whole object, so a setting made before the call is lost, apart from the two values
// passed on.
void MapRun::Reset() {
    *this = MapRun{speed, judgmentSize};
}

MapRun::MapRun(float keptSpeed, float keptJudgment)
    : speed(keptSpeed), judgmentSize(keptJudgment) {}

// Floor, not a plain cast: with cells of size 1, x = -0.2 belongs to cell -1, while a cast would
// give 0.
RunCell MapRun::worldToCell(engine::Vec2 p) const {
    const float s = cellSize();
    return {static_cast<int32_t>(std::floor(p.x / s)), static_cast<int32_t>(std::floor(p.y / s))};
}

// ---- frame step -------------------------------------------------------------------------------

void MapRun::moveUp(float dt, float sign) {
    // Rotation 0 moves along +y, 90 along -x and -90 along +x. A sign of -1 reverses the step.
    const float a = rotationZ * 3.14159265358979f / 180.0f;
    const float d = sign * speed * dt;
    pos1.x += -std::sin(a) * d;
    pos1.y += std::cos(a) * d;
}

// Direction 1 runs along the heading and 2 against it; another value leaves the cat in place.
void MapRun::moveByMap(float dt) {
    if (!mapsdata) return;
    if (mapsdata->Direction == 1) moveUp(dt, 1);
    if (mapsdata->Direction == 2) moveUp(dt, -1);
}

void MapRun::Step(float dt, bool tapped) {
    events = {};
    if (IsShow) return;
    cellPos = worldToCell(pos1);
    const bool onRoad = path.road.has(cellPos);
    if (path.linkedPoints.empty()) return;
    if (FoucsNode < 0) {
        if (path.linkedPoints.size() < 2) return;
        FoucsNode = 1;
    }
    // The focus moves on by at most one node per Step, when the cat has entered that node's cell.
    if (const mapNodeData* next = node(FoucsNode + 1); next && next->cell() == cellPos) ++FoucsNode;

    const mapNodeData& focus = *node(FoucsNode);
    // While the count is below 2 an operating node can pause the run; from 2 on it only shows the
    // finger.
    if (mapId == 1) {
        if (!focus.IsOperating || focus.TileType == "D")
            fingerShown = false;
        else if (m_TutorialNum < 2)
            TheFirstMapTutorial(FoucsNode);
        else
            fingerShown = true;
    }

    if (focus.cell() == cellPos) {
        // Written only inside the focus cell, so a jump counts towards the progress once its
        // landing cell is reached.
        if (challenge) m_CurrentIndex = FoucsNode;
        // In a chain the finishes of earlier maps are run over like other tiles; only the last
        // node wins.
        const bool finish =
            focus.TileType == "E" &&
            (!challenge || static_cast<size_t>(FoucsNode) + 1 >= path.linkedPoints.size());
        if (focus.TileType == "I") {
            switch (focus.CurDirection) {
                case Direction::Up:
                case Direction::Down:
                    GetXRange();
                    if (minX - judgmentSize < pos1.x && pos1.x < maxX + judgmentSize)
                        moveUp(dt, focus.CurDirection == Direction::Up || challenge ? 1.0f : -1.0f);
                    else
                        BattleResultLose();
                    break;
                case Direction::Left:
                case Direction::Right:
                    GetYRange(FoucsNode);
                    if (minY - judgmentSize < pos1.y && pos1.y < maxY + judgmentSize)
                        moveByMap(dt);
                    else
                        BattleResultLose();
                    break;
                default:
                    break;
            }
        } else if (finish) {
            BattleResultWin();
        } else {
            if (focus.TileType == "N") Rotationangle = 0;
            if (!onRoad && !IsJump) {
                BattleResultLose();
            } else {
                // Moves first, so the landing test below sees this frame's position.
                moveByMap(dt);
                // The jump is measured along the direction of the node before the focus. With F =
                // 1.5 and a take-off at y = 2, an upward jump lands from y = 3.5 on. Sideways the
                // distance counts without its sign.
                const mapNodeData* before = node(FoucsNode - 1);
                if (IsJump && before) {
                    const float F = Finaljumpdistance;
                    bool done = false;
                    switch (before->Direction) {
                        case Direction::Up:
                            done = pos1.y - startpos.y >= F;
                            break;
                        case Direction::Down:
                            done = startpos.y - pos1.y > F;
                            break;
                        case Direction::Left:
                        case Direction::Right:
                            done = std::fabs(pos1.x - startpos.x) > F;
                            break;
                        default:
                            break;
                    }
                    if (done) ResetJumpState();
                }
            }
        }
    } else if (onRoad) {
        moveByMap(dt);
    } else if (IsJump) {
        // In the air above no road, the node before the focus gives the course: Up runs forward
        // and Down backward whatever the map says, while sideways follows the map's Direction.
        const mapNodeData* before = node(FoucsNode - 1);
        if (!before) {
            BattleResultLose();
        } else {
            direction = before->CurDirection;
            if (direction == Direction::Up)
                moveUp(dt, 1);
            else if (direction == Direction::Down)
                moveUp(dt, -1);
            else if (direction == Direction::Left || direction == Direction::Right)
                moveByMap(dt);
        }
    } else {
        BattleResultLose();
    }

    // The next action's arrow is lit while it still lies on the overlay.
    const mapNodeData* arrow = node(ArrowData);
    // An arrow the cat has already cleared is no longer in the overlay, so it is not drawn again.
    const RunTile* shown = arrow ? path.overlay.get(arrow->cell()) : nullptr;
    if (shown && shown->picture != kArrowLitPicture) {
        RunTile lit = arrow->CurGemTile;
        lit.picture = kArrowLitPicture;
        path.overlay.clear(arrow->cell());
        path.overlay.set(arrow->cell(), lit);
    }

    if (outcome == Outcome::Running && selfContacts) touchOverlay();
    // The tap comes last: it takes effect from the next Step, and a run that ended or paused in
    // this one ignores it.
    if (tapped && canTap()) Operating();
}

bool MapRun::canTap() const {
    // Rows -1 to 1 around the start take no taps, whether the map climbs or descends.
    return m_IsClick && !IsLose && !IsShow && (cellPos.y < -1 || cellPos.y > 1);
}

void MapRun::GetXRange() {
    // The focus must be a valid node. The band runs from 0.5 to 1.3 cells past the cell's
    // position, so with size 1 and w.x = 3 it is 3.5 to 4.3.
    const engine::Vec2 w = cellToWorld(node(FoucsNode)->cell());
    minX = w.x + 0.5f / (1 / cellSize());
    maxX = w.x + 1.3f / (1 / cellSize());
}

void MapRun::GetYRange(int n) {
    const engine::Vec2 w = cellToWorld(node(n)->cell());
    minY = w.y + 0.5f / (1 / cellSize());
    maxY = w.y + 1.3f / (1 / cellSize());
}

// ---- taps and next action ---------------------------------------------------------------------

void MapRun::Operating() {
    fingerShown = false;
    // ShowTutorial has already counted its node and cleared IsOperating, so the call from
    // ClickTutorial does not count it again.
    if (const mapNodeData* f = node(FoucsNode); f && f->IsOperating) m_TutorialNum += 1;
    const bool rotate = mapsdata && mapsdata->IsRotate;
    switch (MoveDirection) {
        case Direction::Up:
        case Direction::Down:
            rotationZ = 0;
            FindNext();
            break;
        case Direction::Left:
            rotationZ = 90;
            if (rotate) Rotationangle = climbing() ? 45.0f : -45.0f;
            FindNext();
            break;
        case Direction::Right:
            rotationZ = -90;
            if (rotate) Rotationangle = climbing() ? -45.0f : 45.0f;
            FindNext();
            break;
        case Direction::Jump:
            if (IsJump) return;
            IsJump = true;
            // A startpos of (0, 0) means no take-off is recorded; ResetJumpState restores it.
            if (startpos.x == 0 && startpos.y == 0) startpos = pos1;
            events.jumped = true;
            // The focus skips one node: a tap at node 4 makes it 6, so node 5 gives the direction
            // in the air. The next action is looked up on landing, not here.
            if (node(FoucsNode + 1) && node(FoucsNode + 2) && node(FoucsNode - 1)) FoucsNode += 2;
            break;
        default:
            break;
    }
}

void MapRun::FindNextAction() {
    if (path.linkedPoints.empty()) return;
    const int start = FoucsNode1 >= 0 && FoucsNode >= 0 ? FoucsNode : 0;
    FoucsNode1 = start;
    const Direction from = node(start)->CurDirection;
    MoveDirection = from;
    for (int i = start + 1; node(i); ++i) {
        // The next action is the first node whose direction differs from the start's. Up, Up, Left
        // from node 0 gives Left with the arrow at node 2. When none differs, the start's
        // direction remains and ArrowData is left alone.
        if (node(i)->CurDirection != from) {
            FoucsNode1 = i;
            MoveDirection = node(i)->CurDirection;
            ArrowData = i;
            return;
        }
    }
}

void MapRun::FindNext() {
    const mapNodeData* f = node(FoucsNode);
    const mapNodeData* before = node(FoucsNode - 1);
    // After a jump the landing node may itself be the turn. FindNextAction compares with that
    // node's own direction and would pass over it, so the turn is taken here.
    if (MoveDirection == Direction::Jump && f && before &&
        f->CurDirection != before->CurDirection) {
        MoveDirection = f->CurDirection;
        ArrowData = FoucsNode;
        return;
    }
    FindNextAction();
}

void MapRun::ResetJumpState() {
    IsJump = false;
    startpos = {};
    events.landed = true;
    FindNext();
}

// ---- end --------------------------------------------------------------------------------------

void MapRun::BattleResultWin() {
    IsShow = true;
    outcome = Outcome::Won;
    events.won = true;
}

void MapRun::BattleResultLose() {
    IsShow = true;
    // Only the first loss records lostAt and raises the event; later calls just keep the run
    // halted.
    if (IsLose) return;
    IsLose = true;
    outcome = Outcome::Lost;
    lostAt = FoucsNode;
    events.lost = true;
}

// ---- pearls -----------------------------------------------------------------------------------

// The cat's box against the overlay's cells: a cell it starts touching is cleared (a pearl or an
// arrow disappears) and a pearl of that cell counts, as a contact with the layer would.
void MapRun::touchOverlay() {
    const float s = cellSize(), h = kCatHalfSize * s;
    const RunCell lo = worldToCell({pos1.x - h, pos1.y - h});
    const RunCell hi = worldToCell({pos1.x + h, pos1.y + h});
    std::vector<RunCell> now;
    for (int32_t x = lo.x; x <= hi.x; ++x)
        for (int32_t y = lo.y; y <= hi.y; ++y) now.push_back({x, y});
    // Only cells that were not under the box last time count as new. Replacing touching_ as a
    // whole lets a cell count again after the cat has left it.
    for (const RunCell& c : now)
        if (std::find(touching_.begin(), touching_.end(), c) == touching_.end()) touchCell(c);
    touching_ = std::move(now);
}

void MapRun::touchCell(RunCell c) {
    if (!path.overlay.has(c)) return;
    path.overlay.clear(c);
    auto& gems = path.GemPoints;
    const auto before = gems.size();
    // GemPoints holds indices into linkedPoints. The drop in its size is the number of pearls
    // picked, so a cell without one adds 0.
    gems.erase(std::remove_if(gems.begin(), gems.end(),
                              [&](size_t i) { return path.linkedPoints[i].cell() == c; }),
               gems.end());
    const int picked = static_cast<int>(before - gems.size());
    m_GemCount += picked;
    events.pearls += picked;
}

// ---- tutorial ---------------------------------------------------------------------------------

void MapRun::TheFirstMapTutorial(int n) {
    const mapNodeData& nd = *node(n);
    const engine::Vec2 w = cellToWorld(nd.cell());
    bool trigger = false;
    // The pause waits until the cat is well inside the tile: for a cell at y = 4, from y = 4.7 on.
    // On a J tile x is compared from the other side, for a cat coming from the right.
    if (nd.Direction == Direction::Up) {
        if (nd.TileType == "O") trigger = w.y + 0.7f <= pos1.y;
        if (nd.TileType == "L") trigger = w.x + 0.7f <= pos1.x;
        if (nd.TileType == "J") trigger = pos1.x <= w.x + 1.0f;
    } else {
        trigger = w.y + 0.7f <= pos1.y;
    }
    if (trigger) ShowTutorial(n);
}

void MapRun::ShowTutorial(int n) {
    m_TutorialNum += 1;
    // Cleared so that the same node does not open the tutorial again.
    path.linkedPoints[static_cast<size_t>(n)].IsOperating = false;
    IsShow = true;
    fingerShown = true;
    tutorialOpen = true;
    events.tutorial = true;
}

void MapRun::ClickTutorial() {
    if (!tutorialOpen) return;
    tutorialOpen = false;
    IsShow = false;
    fingerShown = false;
    // Step finishes its frame after opening the tutorial, so the run may be lost by now. Otherwise
    // the click carries out the pending action directly, without asking canTap.
    if (!IsLose) Operating();
}
