/*
 * Keeps a sparse map from cell to tile, ordered by row, and raises a version number when the tiles
 * are edited. While enabled, the layer is registered with its engine's World, which walks the
 * tiles to draw them and asks pictureAt() for an image fitting the size on screen. That lookup
 * depends on the names noted by the set() overload that takes a picture; a tile stored with a
 * ready image id notes none.
 */
#include "engine/tilemap/TileLayer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/TextureCache.h"
#include "engine/tilemap/World.h"

namespace engine::tilemap {

Grid* TileLayer::grid() const {
    return gameObject().getComponentInParent<Grid>();
}

const Tile* TileLayer::get(Cell c) const {
    auto it = tiles_.find(c);
    return it == tiles_.end() ? nullptr : &it->second;
}

void TileLayer::set(Cell c, const Tile& tile) {
    tiles_[c] = tile;
    ++version_;
}

void TileLayer::set(Cell c, std::string_view picture, float rotation, int kind) {
    Tile t;
    t.image = picture.empty() ? 0 : render::TextureCache::instance().image(picture)->id;
    // One note per image is enough, however many cells show the picture; pictureAt() needs the
    // name to ask for other sizes.
    if (picture.ends_with(".svg") &&
        std::none_of(named_.begin(), named_.end(),
                     [&](const Named& n) { return n.image == t.image; }))
        named_.push_back({t.image, std::string(picture)});
    t.rotation = rotation;
    t.kind = kind;
    set(c, t);
}

bool TileLayer::setRotation(Cell c, float degrees) {
    auto it = tiles_.find(c);
    if (it == tiles_.end()) return false;
    it->second.rotation = degrees;
    ++version_;
    return true;
}

bool TileLayer::clear(Cell c) {
    if (tiles_.erase(c) == 0) return false;
    ++version_;
    return true;
}

void TileLayer::clearAll() {
    tiles_.clear();
    ++version_;
}

// Keeps one raster per image. When the wanted size goes from 64 x 64 to 72 x 72, the 64 raster is
// returned until the cache delivers, then its entry is overwritten.
render::ImageId TileLayer::pictureAt(render::ImageId image, int w, int h) const {
    if (named_.empty() || image == 0 || w <= 0 || h <= 0) return image;
    Sized* known = nullptr;
    for (Sized& s : sized_) {
        if (s.image != image) continue;
        if (s.w == w && s.h == h) return s.sized;
        known = &s;
    }
    const auto named = std::find_if(named_.begin(), named_.end(),
                                    [&](const Named& n) { return n.image == image; });
    if (named == named_.end()) return image;
    // Until the worker has the new size, the picture drawn so far stays.
    const render::Image* ready = render::TextureCache::instance().imageAsync(named->name, w, h);
    if (!ready) return known ? known->sized : image;
    if (known)
        *known = {image, w, h, ready->id};
    else
        sized_.push_back({image, w, h, ready->id});
    return ready->id;
}

CellBounds TileLayer::bounds() const {
    if (tiles_.empty()) return {};
    // Rows are ordered, so y comes from the ends; x needs a walk.
    CellBounds b{{INT32_MAX, tiles_.begin()->first.y}, {INT32_MIN, tiles_.rbegin()->first.y}};
    for (const auto& [c, t] : tiles_) {
        b.min.x = std::min(b.min.x, c.x);
        b.max.x = std::max(b.max.x, c.x);
    }
    return b;
}

void TileLayer::onEnable() {
    World& w = World::of(gameObject().engine());
    // A new number on each enable draws a re-enabled layer after the tile layers already enabled
    // at its sorting order.
    sequence_ = w.nextSequence();
    w.addLayer(this);
}

void TileLayer::onDisable() {
    World::of(gameObject().engine()).removeLayer(this);
}

}  // namespace engine::tilemap
