// The path of a cat-run map, laid from the map, terrain and tile tables: one node per tile row
// and the two tile layers (road, and the overlay of arrows and pearls) the run draws and the
// frame step reads. Climbing and descending maps are laid by the same walk; they differ only in
// the cursor's sign and in the pictures' rotations, so each keeps its own rule table.
//
// Sections: cells and layers, nodes, laying.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct mapsData;
struct terrainsData;

// ---- cells and layers -------------------------------------------------------------------------

// The action values of the run: run directions, and `Jump` for a take-off tile.
enum class Direction : int32_t { None = 0, Up = 1, Down = 2, Left = 3, Right = 4, Jump = 5 };

struct RunCell {
    int32_t x = 0, y = 0;
    bool operator==(const RunCell&) const = default;
};

struct RunCellHash {
    size_t operator()(const RunCell& c) const {
        return std::hash<int64_t>()((static_cast<int64_t>(c.x) << 32) ^ static_cast<uint32_t>(c.y));
    }
};

// One laid tile: its picture and its own rotation about the view axis, in degrees.
struct RunTile {
    std::string picture;
    float rotation = 0;
};

// One picture per cell, kept in the order they were set: the path's order, for its view.
class RunLayer {
public:
    void set(RunCell cell, RunTile tile);
    const RunTile* get(RunCell cell) const;
    bool has(RunCell cell) const { return index_.contains(cell); }
    void clear(RunCell cell);
    void clearAll();
    size_t size() const { return index_.size(); }
    // Cells in the order they were set (a cell cleared and set again comes last).
    // Told of every set (the tile) and clear (null) after the laying, for a view of the layer.
    std::function<void(RunCell, const RunTile*)> onChange;

    template <class Fn>
    void each(Fn&& fn) const {
        for (const RunCell& c : order_)
            if (auto it = index_.find(c); it != index_.end()) fn(c, it->second);
    }

private:
    std::unordered_map<RunCell, RunTile, RunCellHash> index_;
    std::vector<RunCell> order_;
};

inline constexpr const char* kArrowPicture = "Map/catrun_scene_arrow2";
inline constexpr const char* kArrowLitPicture = "Map/catrun_scene_arrow";
inline constexpr const char* kPearlPicture = "Map/catrun_scene_pearl";

// ---- nodes ------------------------------------------------------------------------------------

struct mapNodeData {
    mapNodeData() = default;
    mapNodeData(int32_t x, int32_t y, ::Direction curDirection, bool Isempty, RunTile GemTile,
                std::string Type, bool isOperating);

    int32_t XPoint = 0, YPoint = 0;
    bool IsEmpty = false;                          // take-off tile: the player must jump here
    ::Direction CurDirection = ::Direction::None;  // the action due on leaving this tile
    ::Direction Direction = ::Direction::None;     // the run direction after this tile
    RunTile CurGemTile;                            // the overlay made for this row (maybe empty)
    std::string TileType;                          // the row's Code
    bool IsOperating = false;                      // the overlay is the action arrow

    RunCell cell() const { return {XPoint, YPoint}; }
};

// ---- laying -----------------------------------------------------------------------------------

struct RunPath {
    std::vector<mapNodeData> linkedPoints;  // every node in path order (also RoadPointsList)
    std::vector<size_t> GemPoints;          // nodes whose pearl lies on the overlay layer
    RunLayer road;                          // m_Tilemap
    RunLayer overlay;                       // m_GemTilemap
};

// Lays a climbing (Direction 1) or descending (Direction 2) map; any other direction lays
// nothing. Terrain and tile ids without a row are skipped; rows without pictures lay no tile.
RunPath DirectionUp(const mapsData& map);
RunPath DirectionDown(const mapsData& map);
RunPath LayMap(const mapsData& map);

// Where a chain of maps laid as one path stands (the challenge): every map climbs, whatever its
// own direction, from the cell where the one before ended.
struct ChainCursor {
    int32_t x = 0, y = 0;
    bool first = true;  // the chain's first map
    bool last = true;   // the chain's last map: only its finish keeps the finish picture
    std::optional<RunCell> finish;  // the cell of the map's "E", once laid
};
void LayChained(const mapsData& map, RunPath& path, ChainCursor& at);

// The Code of the row the laying meets after row j of terrain i. Past the end of the terrain it
// is the first row of the next terrain; terrains whose tile group is empty are passed over, so
// the answer is the row the cat actually meets next. "" at the end of the map, and when the next
// terrain id or its first tile id has no row.
std::string GetNexttile(const terrainsData& terrain, const mapsData& map, int i, int j);
