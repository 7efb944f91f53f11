// Box colliders that report when they begin and end touching, with contact points and normals.
// They are sensors: nothing is pushed apart, the game moves its objects itself and reacts to the
// events.
//
//   BoxCollider   a box on any object, `size` and `offset` in the object's own units; it turns
//                 and scales with the object (a turned box is tested by its bounding box).
//   TileCollider  on a TileLayer's object: one box per set cell, or per cell of one tile kind.
//                 Each cell is its own contact, so touching a second cell while still on the
//                 first begins a new one.
//
// The ContactSystem checks every box against the others and against the tile cells around it
// (never the whole layer) once per Engine::step, right after the behaviours' update, and calls
// onContactBegin / onContactEnd on every active ContactHandler behaviour of both objects.
#pragma once

#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/tilemap/Grid.h"

namespace engine::tilemap {

class Collider;

struct Contact {
    Collider* collider = nullptr;  // the receiver's own collider
    Collider* other = nullptr;
    // The cell of the tile collider involved (either side); hasCell false between two boxes.
    bool hasCell = false;
    Cell cell;
    // Where the two touch, in world space: the ends of the shared stretch of the other's face,
    // kept just inside that face, so a point moved a little against the normal lies in the other
    // shape (inside the touched cell).
    int pointCount = 0;
    Vec2 points[2];
    // Unit vector from the other shape toward the receiver's.
    Vec2 normal;
};

class ContactHandler {
public:
    virtual ~ContactHandler() = default;
    virtual void onContactBegin(const Contact& /*contact*/) {}
    virtual void onContactEnd(const Contact& /*contact*/) {}
};

class Collider : public Behaviour {
protected:
    void onEnable() override;
    void onDisable() override;
};

class BoxCollider : public Collider {
public:
    // 1 x 1 at the object's origin by default.
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; }
    Vec2 offset() const { return offset_; }
    void setOffset(Vec2 o) { offset_ = o; }

    // The four corners in world space (counter-clockwise from the lower left).
    void worldCorners(Vec2 out[4]) const;

private:
    Vec2 size_{1, 1};
    Vec2 offset_{0, 0};
};

class TileLayer;

class TileCollider : public Collider {
public:
    // Every set cell collides unless a kind is chosen; then only cells of that kind.
    const std::optional<int>& kind() const { return kind_; }
    void setKind(std::optional<int> k) { kind_ = k; }
    // The layer on this object, or null (then nothing collides).
    TileLayer* layer() const;
    // Whether this cell holds a colliding tile now.
    bool solidAt(Cell c) const;

private:
    std::optional<int> kind_;
};

}  // namespace engine::tilemap
