// Finds the contacts between the colliders of one Engine each frame and reports the changes.
// Reached as an engine service, ContactSystem::of(engine); the first collider makes it. It runs
// as an Update hook of Engine::step, so events arrive in the frame the game moved its objects.
// A steady frame (the same contacts as the last one) allocates nothing.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tilemap/Collider.h"

namespace engine::tilemap {

class ContactSystem {
public:
    explicit ContactSystem(Engine& engine);
    ~ContactSystem();
    ContactSystem(const ContactSystem&) = delete;
    ContactSystem& operator=(const ContactSystem&) = delete;

    static ContactSystem& of(Engine& engine);

    void add(Collider* c);
    void remove(Collider* c);

    // Finds this frame's contacts and sends begin and end events; the frame hook calls it.
    void update();

    // Contacts found by the last update (each pair once).
    size_t contactCount() const { return current_.size(); }
    // How many contacts the two have now (cells of a tile collider count one each): 0 once a
    // box has left every cell of a layer.
    size_t touching(const Collider& a, const Collider& b) const;
    // Tile cells looked at by the last update, for tests and the frame budget.
    size_t cellsVisited() const { return cellsVisited_; }

private:
    struct Touch {
        Collider* a;      // a box
        Collider* b;      // a box or a tile collider
        Contact contact;  // as `a` receives it
        auto key() const { return std::tuple(a, b, contact.cell.y, contact.cell.x); }
    };
    void boxAgainstBox(BoxCollider& a, BoxCollider& b);
    void boxAgainstTiles(BoxCollider& a, TileCollider& t);
    void send(const Touch& t, bool begin);

    Engine& engine_;
    Engine::HookId hook_ = 0;
    std::vector<Collider*> colliders_;
    std::vector<BoxCollider*> boxes_;
    std::vector<TileCollider*> tiles_;
    std::vector<Touch> current_;
    std::vector<Touch> previous_;
    size_t cellsVisited_ = 0;
    bool updating_ = false;
    bool warnedWide_ = false;
};

}  // namespace engine::tilemap
