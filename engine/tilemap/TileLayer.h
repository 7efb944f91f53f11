// One layer of tiles on a Grid: at most one picture per cell, each with its own rotation about
// the cell's centre, a tint and a kind (a number of the game's choosing that colliders can pick
// cells by). The layer finds its Grid on its own object or the nearest parent.
//
// Cameras draw the layer in cell order (rows from the bottom, left to right), so a later cell
// covers an earlier one where rotated pictures overlap, and only the cells in the camera's view
// are visited: a long map costs what is on screen. Layers draw by sorting order, then the order
// they were enabled in; `layer` is the render layer a camera's culling mask picks.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Types.h"
#include "engine/tilemap/Grid.h"

namespace engine::tilemap {

struct Tile {
    render::ImageId image = 0;  // 0: a square of the tint colour
    float rotation = 0;         // degrees counter-clockwise about the cell's centre
    render::Rgba tint = render::kWhite;
    int kind = 0;
};

class TileLayer : public Behaviour {
public:
    // The tile of a cell, or null. The pointer lives until that cell is set or cleared.
    const Tile* get(Cell c) const;
    bool has(Cell c) const { return get(c) != nullptr; }
    void set(Cell c, const Tile& tile);
    // The picture of this name from the shared texture cache (see TextureCache::image). A vector
    // picture (".svg") set by name is drawn from a raster made at the size a cell covers.
    void set(Cell c, std::string_view picture, float rotation = 0, int kind = 0);
    // Turns the tile already in the cell (replacing its rotation); false when the cell is empty.
    bool setRotation(Cell c, float degrees);
    // False when the cell was empty.
    bool clear(Cell c);
    void clearAll();

    size_t count() const { return tiles_.size(); }
    // The smallest range holding every set cell.
    CellBounds bounds() const;
    const std::map<Cell, Tile>& tiles() const { return tiles_; }

    // Null when neither the object nor a parent has one; the layer then draws nothing.
    Grid* grid() const;

    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }
    // Multiplies every tile's tint (fades the whole layer).
    render::Rgba color() const { return color_; }
    void setColor(render::Rgba c) { color_ = c; }
    // Bumped by every change; colliders and caches compare it.
    uint64_t version() const { return version_; }
    uint64_t enableSequence() const { return sequence_; }

    // The picture to draw for a tile's image at w x h output pixels: a raster of that size for a
    // vector picture set by name (once the texture cache has it), else the image itself.
    render::ImageId pictureAt(render::ImageId image, int w, int h) const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    struct Named {
        render::ImageId image;
        std::string name;
    };
    struct Sized {
        render::ImageId image;
        int w, h;
        render::ImageId sized;
    };

    std::map<Cell, Tile> tiles_;
    std::vector<Named> named_;
    mutable std::vector<Sized> sized_;
    int sortingOrder_ = 0;
    int layer_ = 0;
    render::Rgba color_ = render::kWhite;
    uint64_t version_ = 0;
    uint64_t sequence_ = 0;
};

}  // namespace engine::tilemap
