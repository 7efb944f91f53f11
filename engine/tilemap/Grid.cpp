#include "engine/tilemap/Grid.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/log/Log.h"

namespace engine::tilemap {

namespace {

// Floors into the int range: a position far off (or not a number) must not become undefined.
int cellIndex(float v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(std::floor(v), -1e9f, 1e9f));
}

}  // namespace

void Grid::setCellSize(Vec2 size) {
    if (!(size.x > 0) || !(size.y > 0)) {
        // A zero size would put every position in one cell and divide by zero.
        Log::error("Grid: cell size must be positive");
        return;
    }
    cellSize_ = size;
}

float Grid::scale() const {
    return transform().lossyScale().x;
}

Vec3 Grid::localToWorld(Vec2 local) const {
    return transform().localToWorld({local.x, local.y, 0});
}

Vec2 Grid::worldToLocal(Vec3 world) const {
    return transform().worldToLocal(world).xy();
}

Vec3 Grid::cellToWorld(Cell c) const {
    return localToWorld({float(c.x) * cellSize_.x, float(c.y) * cellSize_.y});
}

Vec3 Grid::cellCenterToWorld(Cell c) const {
    return localToWorld({(float(c.x) + 0.5f) * cellSize_.x, (float(c.y) + 0.5f) * cellSize_.y});
}

Cell Grid::worldToCell(Vec3 world) const {
    const Vec2 l = worldToLocal(world);
    return {cellIndex(l.x / cellSize_.x), cellIndex(l.y / cellSize_.y)};
}

void Grid::widen(CellBounds& b, Cell c) {
    b.min = {std::min(b.min.x, c.x), std::min(b.min.y, c.y)};
    b.max = {std::max(b.max.x, c.x), std::max(b.max.y, c.y)};
}

}  // namespace engine::tilemap
