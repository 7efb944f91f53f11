// The square cells of a tile map and the arithmetic between cells and world positions.
//
// World space is y-up (x right, y up, z rotations counter-clockwise), as every camera shows it.
// A cell (x, y) covers [x, x + 1) x [y, y + 1) cell sizes of the grid's own space; its origin is
// its lower-left corner. The grid's object places, turns and scales the whole map: the scale of a
// level is the local scale of the grid's object (or of any parent), nothing else.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::tilemap {

struct Cell {
    int x = 0;
    int y = 0;

    constexpr Cell() = default;
    constexpr Cell(int x_, int y_) : x(x_), y(y_) {}
    constexpr bool operator==(const Cell&) const = default;
    // Cell order is row by row from the bottom, left to right in a row: the drawing order.
    constexpr std::strong_ordering operator<=>(const Cell& o) const {
        if (auto c = y <=> o.y; c != 0) return c;
        return x <=> o.x;
    }
};

// An inclusive range of cells; empty when nothing is in it.
struct CellBounds {
    Cell min{0, 0};
    Cell max{-1, -1};

    bool empty() const { return max.x < min.x || max.y < min.y; }
    bool contains(Cell c) const {
        return c.x >= min.x && c.x <= max.x && c.y >= min.y && c.y <= max.y;
    }
    int width() const { return empty() ? 0 : max.x - min.x + 1; }
    int height() const { return empty() ? 0 : max.y - min.y + 1; }
};

class Grid : public Component {
public:
    // Size of one cell in the grid's own units (before the object's scale); 1 x 1 by default.
    Vec2 cellSize() const { return cellSize_; }
    void setCellSize(Vec2 size);

    // The grid's scale along x as the world sees it (its object's and its parents' scales).
    float scale() const;

    // World position of the cell's origin (lower-left corner).
    Vec3 cellToWorld(Cell c) const;
    // World position of the cell's centre.
    Vec3 cellCenterToWorld(Cell c) const;
    // The cell containing a world position (z ignored). A point on a shared edge belongs to the
    // cell above / to the right.
    Cell worldToCell(Vec3 world) const;
    // The grid's own space (cell units times cell size) to world and back.
    Vec3 localToWorld(Vec2 local) const;
    Vec2 worldToLocal(Vec3 world) const;

    // The smallest range of cells that covers every given world point.
    template <class... P>
    CellBounds cellsCovering(P... worldPoints) const {
        CellBounds b{{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}};
        (widen(b, worldToCell(worldPoints)), ...);
        return b;
    }

private:
    static void widen(CellBounds& b, Cell c);

    Vec2 cellSize_{1, 1};
};

}  // namespace engine::tilemap

template <>
struct std::hash<engine::tilemap::Cell> {
    size_t operator()(const engine::tilemap::Cell& c) const noexcept {
        return std::hash<uint64_t>{}((uint64_t(uint32_t(c.x)) << 32) | uint32_t(c.y));
    }
};
