/*
 * Turns a map's terrain and tile rows into path nodes and two tile layers. DirectionUp,
 * DirectionDown and LayChained hand a branch table and a sign to lay, which walks the rows in
 * order with a cursor. The current run direction picks a branch, the row's code picks a rule in
 * it, and the rule gives picture, rotations and the run direction for the next row. Neighbouring
 * rows matter too: the code before steers the cursor and the landing picture, and GetNexttile
 * looks ahead for a gap.
 */
#include "src/run/RunPath.h"

#include <algorithm>
#include <optional>

#include "engine/log/Log.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/mapsData.h"
#include "src/tables/terrainsData.h"
#include "src/tables/tilesData.h"

// ---- cells and layers -------------------------------------------------------------------------

void RunLayer::set(RunCell cell, RunTile tile) {
    // Setting a cell again replaces its tile but keeps its first place in order_, so a cell is
    // listed there once.
    auto [it, added] = index_.insert_or_assign(cell, std::move(tile));
    if (added) order_.push_back(cell);
    if (onChange) onChange(cell, &it->second);
}

const RunTile* RunLayer::get(RunCell cell) const {
    auto it = index_.find(cell);
    return it == index_.end() ? nullptr : &it->second;
}

void RunLayer::clear(RunCell cell) {
    // A cell without a tile ends here, and onChange is not called. Past this line the cell must be
    // in order_, since erasing at a failed find is undefined; set and clear keep both containers
    // in step for that.
    if (!index_.erase(cell)) return;
    // A few cells a frame at most (pearls touched), on paths of a few hundred cells.
    order_.erase(std::find(order_.begin(), order_.end(), cell));
    if (onChange) onChange(cell, nullptr);
}

void RunLayer::clearAll() {
    // Unlike clear, this makes no onChange call, so a view that follows the layer gets no word of
    // it.
    index_.clear();
    order_.clear();
}

// ---- nodes ------------------------------------------------------------------------------------

mapNodeData::mapNodeData(int32_t x, int32_t y, ::Direction curDirection, bool Isempty,
                         RunTile GemTile, std::string Type, bool isOperating)
    : XPoint(x),
      YPoint(y),
      IsEmpty(Isempty),
      CurDirection(Isempty ? ::Direction::Jump : curDirection),
      Direction(curDirection),
      CurGemTile(std::move(GemTile)),
      TileType(std::move(Type)),
      IsOperating(isOperating) {}

// ---- laying -----------------------------------------------------------------------------------

namespace {

using Rot = std::optional<float>;
// None lays no overlay, while Keep leaves the overlay picture of the row before in force, so an
// arrow or pearl can repeat on this row.
enum class Overlay { None, Arrow, Pearl, Keep };

// One row of a branch's code table. `resAfterGap`: picture 1 when the row before was the gap.
struct CodeRule {
    const char* code;  // nullptr: any other code but "O"
    bool resAfterGap;
    // An empty rotation is laid as 0 degrees.
    Rot road;
    Overlay overlay;
    Rot overlayRot;
    // The run direction after this row, which picks the branch for the row that follows.
    Direction next;
};

// What applies while the run heads in `dir`. The last three rotations serve "O" rows only: beside
// a gap they depend on the neighbouring codes, not on a rule.
struct Branch {
    Direction dir;
    std::vector<CodeRule> rules;
    Rot takeoffRoad, takeoffOverlay, landingRoad;
};

// The climbing map's branches; a descending map mirrors the cursor and has its own rotations.
const std::vector<Branch>& climbing() {
    using D = Direction;
    // Built on the first call and kept for good, so the branch and rule references that lay holds
    // stay valid.
    static const std::vector<Branch> b = {
        {D::Right,
         {{"E", false, 90, Overlay::None, {}, D::Right},
          {"N", false, 270, Overlay::None, {}, D::Right},
          {"L", false, 270, Overlay::Arrow, 90, D::Up},
          {"J", false, {}, Overlay::Arrow, {}, D::Right},
          {"I", false, 90, Overlay::Pearl, {}, D::Right},
          {nullptr, false, {}, Overlay::None, {}, D::Right}},
         270,
         {},
         90},
        {D::Up,
         {{"E", false, 180, Overlay::None, {}, D::Up},
          {"N", false, {}, Overlay::None, {}, D::Up},
          {"L", true, {}, Overlay::Arrow, 180, D::Left},
          {"J", true, 90, Overlay::Arrow, {}, D::Right},
          {"I", false, {}, Overlay::Pearl, {}, D::Up},
          {nullptr, false, {}, Overlay::None, {}, D::Up}},
         {},
         90,
         180},
        {D::Left,
         {{"E", false, 270, Overlay::None, {}, D::Left},
          {"N", false, 90, Overlay::None, {}, D::Left},
          {"J", false, 180, Overlay::Arrow, 90, D::Up},
          {"L", false, 90, Overlay::Arrow, 270, D::Left},
          {"I", false, 90, Overlay::Pearl, {}, D::Left},
          {nullptr, false, {}, Overlay::None, {}, D::Left}},
         90,
         180,
         270},
    };
    return b;
}

const std::vector<Branch>& descending() {
    using D = Direction;
    static const std::vector<Branch> b = {
        {D::Right,
         {{"E", false, 270, Overlay::None, {}, D::Right},
          {"N", false, 90, Overlay::None, {}, D::Right},
          {"L", false, 90, Overlay::Arrow, 270, D::Down},
          {"J", false, {}, Overlay::Arrow, {}, D::Right},
          {"I", false, 90, Overlay::Pearl, {}, D::Right},
          {nullptr, false, {}, Overlay::None, {}, D::Right}},
         90,
         180,
         270},
        {D::Down,
         {{"E", false, {}, Overlay::None, {}, D::Down},
          {"N", false, 180, Overlay::None, {}, D::Down},
          {"S", false, 180, Overlay::Keep, {}, D::Down},
          {"L", true, 180, Overlay::Arrow, {}, D::Left},
          {"J", true, 270, Overlay::Arrow, 180, D::Right},
          {"I", false, {}, Overlay::Pearl, {}, D::Down},
          {nullptr, false, {}, Overlay::None, {}, D::Down}},
         180,
         270,
         {}},
        {D::Left,
         {{"E", false, 90, Overlay::None, {}, D::Left},
          {"N", false, 270, Overlay::None, {}, D::Left},
          {"J", false, 360, Overlay::Arrow, 270, D::Down},
          {"L", false, {}, Overlay::Keep, {}, D::Left},
          {"I", false, 90, Overlay::Pearl, {}, D::Left},
          {nullptr, false, {}, Overlay::None, {}, D::Left}},
         270,
         {},
         90},
    };
    return b;
}

const CodeRule& ruleFor(const Branch& br, const std::string& code) {
    // The first match wins, so the null code has to stay last in its branch; placed earlier it
    // would hide the rules after it.
    for (const CodeRule& r : br.rules)
        if (!r.code || code == r.code) return r;
    return br.rules.back();
}

const terrainsData* terrainRow(int32_t id) {
    const auto* t = TableWrapper<terrainsData>::Instance;
    return t ? t->GetData(id) : nullptr;
}

const tilesData* tileRow(int32_t id) {
    const auto* t = TableWrapper<tilesData>::Instance;
    return t ? t->GetData(id) : nullptr;
}

// A picture of the row; a row with fewer variants than a rule asks for falls back to its first.
const std::string& picture(const tilesData& row, size_t i) {
    // The row must have at least one picture, because front() on an empty list is undefined; lay
    // checks this first.
    return i < row.ResPath.size() ? row.ResPath[i] : row.ResPath.front();
}

// The walk of both kinds of map: s = 1 climbing, -1 descending (the cursor mirrored), `along`
// the map's own run direction (Up or Down).
// `chain`: the map is one of a chain laid into `path` (the challenge): it climbs from the chain's
// cursor, and an intermediate map's finish and straight tiles take their second picture.
void lay(const mapsData& map, const std::vector<Branch>& branches, int32_t s, Direction along,
         RunPath& path, ChainCursor* chain) {
    int32_t x = chain ? chain->x : 0, y = chain ? chain->y : 0;
    Direction runDir = chain ? Direction::Up : static_cast<Direction>(map.Direction);
    // These live outside both loops, so the first row of a terrain still sees the last code,
    // branch and overlay of the terrain before. Each call of lay starts them afresh, also within a
    // chain.
    std::string prevCode, overlayPath;
    Direction prevBranch = Direction::None;

    for (size_t i = 0; i < map.Terrain.size(); ++i) {
        const terrainsData* terrain = terrainRow(map.Terrain[i]);
        if (!terrain) continue;
        for (size_t j = 0; j < terrain->TileGroup.size(); ++j) {
            const tilesData* row = tileRow(terrain->TileGroup[j]);
            // A skipped row leaves the cursor and prevCode alone, so its neighbours join up as if
            // it were not there.
            if (!row) continue;
            const Branch* br = nullptr;
            for (const Branch& b : branches)
                if (b.dir == runDir) br = &b;
            if (!br) continue;  // a direction this kind of map has no branch for

            // Entry rule and the cell: the side branches lay one row behind the cursor.
            if (br->dir == along) {
                // These steps undo the advance made past a turn. Climbing, a "J" laid at (0, 1)
                // leaves the cursor at (0, 2); the next row, now in the Right branch, moves x to 1
                // and is laid at (1, 1). An "L" at (3, 1) then leaves x at 4, and the next Up row
                // steps back to 3 and is laid at (3, 2).
                if (prevCode == "L") {
                    if (prevBranch == Direction::Right) x -= s;
                    if (prevBranch == along) y -= s;
                } else if (prevCode == "J") {
                    x += s;
                }
            } else if (br->dir == Direction::Right && prevCode == "J") {
                x += s;
            } else if (br->dir == Direction::Left && prevCode == "L") {
                x -= s;
            }
            // In a chain an "O" after an "S" is laid on the cell of the "S" (but in the first map).
            if (chain && !chain->first && row->Code == "O" && prevCode == "S") {
                // With "S" at (0, 5) the cursor stands at y 6, goes back to 5 for the "O" and ends
                // at 6 again. The road tile is replaced, but both rows keep their own node on that
                // cell.
                if (br->dir == Direction::Right) x -= 1;
                if (br->dir == Direction::Left) x += 1;
                if (br->dir == Direction::Up) y -= 1;
            }
            const RunCell cell = br->dir == along ? RunCell{x, y} : RunCell{x, y - s};
            if (chain && row->Code == "E") chain->finish = cell;

            bool takeoff = false;
            RunTile roadTile, overlayTile;
            // A row without pictures still gets a node and moves the cursor, but leaves runDir and
            // overlayPath as they were.
            if (!row->ResPath.empty()) {
                size_t res = 0;
                Rot roadRot, overlayRot;
                if (row->Code == "O") {
                    overlayPath = kPearlPicture;
                    const std::string next =
                        GetNexttile(*terrain, map, static_cast<int>(i), static_cast<int>(j));
                    // An "O" just before a gap is the take-off: it carries the arrow in place of
                    // the pearl, and its node will ask for a jump.
                    if (next == "D") {
                        takeoff = true;
                        res = 1;
                        roadRot = br->takeoffRoad;
                        overlayRot = br->takeoffOverlay;
                        overlayPath = kArrowPicture;
                    }
                    if (prevCode == "D") {
                        res = 1;
                        roadRot = br->landingRoad;
                    }
                    // An "O" between two gaps is landing and take-off at once: it takes the third
                    // picture, the landing's road rotation and the take-off's arrow.
                    if (prevCode == "D" && next == "D") {
                        res = 2;
                        takeoff = true;
                    } else if (prevCode == "S" || prevCode == "N") {
                        overlayPath.clear();
                    }
                    if (chain && prevCode == "S") {
                        if (chain->first) res = 0;
                        overlayPath.clear();
                    }
                } else {
                    const CodeRule& r = ruleFor(*br, row->Code);
                    // Only the turns that leave the map's own direction set resAfterGap, so they
                    // alone change their picture when landed on.
                    res = r.resAfterGap && prevCode == "D" ? 1 : 0;
                    if (chain && !chain->last && (row->Code == "E" || row->Code == "N")) res = 1;
                    roadRot = r.road;
                    overlayRot = r.overlayRot;
                    if (r.overlay == Overlay::None) overlayPath.clear();
                    if (r.overlay == Overlay::Arrow) overlayPath = kArrowPicture;
                    if (r.overlay == Overlay::Pearl) overlayPath = kPearlPicture;
                    // Set before the node is made, so a turn's node already holds the direction in
                    // which the cat leaves it.
                    runDir = r.next;
                }
                roadTile = {picture(*row, res), roadRot.value_or(0)};
                path.road.set(cell, roadTile);
                if (!overlayPath.empty()) {
                    overlayTile = {overlayPath, overlayRot.value_or(0)};
                    path.overlay.set(cell, overlayTile);
                }
            }
            // Recorded for rows without pictures too, otherwise a gap that lays nothing would not
            // mark the next row as a landing.
            prevCode = row->Code;

            // The last argument reads overlayPath, not the laid tile, so a row without pictures
            // right after an arrow also counts as operating.
            path.linkedPoints.emplace_back(cell.x, cell.y, runDir, takeoff, overlayTile, row->Code,
                                           overlayPath == kArrowPicture);
            // Only a pearl that was laid can be picked up; a row without pictures that inherits
            // the pearl of the row before would keep the run from ever being perfect.
            if (overlayTile.picture == kPearlPicture)
                path.GemPoints.push_back(path.linkedPoints.size() - 1);

            // Right means x + 1 when climbing and x - 1 when descending, Left the reverse.
            if (br->dir == along)
                y += s;
            else
                x += br->dir == Direction::Right ? s : -s;
            prevBranch = br->dir;
        }
    }
    if (chain) {
        // Hands the end position to the next map of the chain, which goes on from there.
        chain->x = x;
        chain->y = y;
    }
}

}  // namespace

RunPath DirectionUp(const mapsData& map) {
    RunPath path;
    // The map's direction has to fit the table: one with direction 2 finds no Down branch here and
    // gives an empty path.
    lay(map, climbing(), 1, Direction::Up, path, nullptr);
    return path;
}

RunPath DirectionDown(const mapsData& map) {
    RunPath path;
    lay(map, descending(), -1, Direction::Down, path, nullptr);
    return path;
}

void LayChained(const mapsData& map, RunPath& path, ChainCursor& at) {
    // Without this, a map that lays no "E" would report the finish of the map before it. `first`
    // and `last` are only read, so the caller sets them for each map.
    at.finish.reset();
    lay(map, climbing(), 1, Direction::Up, path, &at);
}

RunPath LayMap(const mapsData& map) {
    if (map.Direction == 1) return DirectionUp(map);
    if (map.Direction == 2) return DirectionDown(map);
    engine::Log::errorf("run: map {} has direction {}, neither climbing nor descending", map.ID,
                        map.Direction);
    return {};
}

std::string GetNexttile(const terrainsData& terrain, const mapsData& map, int i, int j) {
    // For the last row of a terrain, such as j = 2 of 3, this fails and the search moves on to the
    // following terrains.
    if (static_cast<size_t>(j + 1) < terrain.TileGroup.size()) {
        const tilesData* row = tileRow(terrain.TileGroup[static_cast<size_t>(j + 1)]);
        return row ? row->Code : "";
    }
    for (size_t k = static_cast<size_t>(i) + 1; k < map.Terrain.size(); ++k) {
        const terrainsData* next = terrainRow(map.Terrain[k]);
        if (!next) return "";
        if (next->TileGroup.empty()) continue;
        const tilesData* row = tileRow(next->TileGroup.front());
        return row ? row->Code : "";
    }
    // An empty code never equals "D", so an "O" that ends the map is not a take-off.
    return "";
}
