/*
 * Registers colliders with the ContactSystem while they are enabled, and supplies box corners in
 * world space and the solid test for tile cells.
 */
#include "engine/tilemap/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tilemap/ContactSystem.h"
#include "engine/tilemap/TileLayer.h"

namespace engine::tilemap {

void Collider::onEnable() {
    ContactSystem::of(gameObject().engine()).add(this);
}

void Collider::onDisable() {
    ContactSystem::of(gameObject().engine()).remove(this);
}

void BoxCollider::worldCorners(Vec2 out[4]) const {
    const Vec2 h = size_ * 0.5f;
    const Transform& t = transform();
    // Each corner is transformed on its own, so the result keeps the object's rotation and need
    // not be axis-aligned.
    out[0] = t.localToWorld({offset_.x - h.x, offset_.y - h.y, 0}).xy();
    out[1] = t.localToWorld({offset_.x + h.x, offset_.y - h.y, 0}).xy();
    out[2] = t.localToWorld({offset_.x + h.x, offset_.y + h.y, 0}).xy();
    out[3] = t.localToWorld({offset_.x - h.x, offset_.y + h.y, 0}).xy();
}

TileLayer* TileCollider::layer() const {
    return gameObject().getComponent<TileLayer>();
}

bool TileCollider::solidAt(Cell c) const {
    const TileLayer* l = layer();
    const Tile* t = l ? l->get(c) : nullptr;
    // kind_ is tested for presence, not value, so a chosen kind of 0 still filters.
    return t && (!kind_ || t->kind == *kind_);
}

}  // namespace engine::tilemap
