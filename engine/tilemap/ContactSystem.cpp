#include "engine/tilemap/ContactSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/tilemap/TileLayer.h"

namespace engine::tilemap {

namespace {

struct Box {
    float l, b, r, t;
};

Box boundsOf(const Vec2* p, int n) {
    Box x{p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 1; i < n; ++i) {
        x.l = std::min(x.l, p[i].x);
        x.r = std::max(x.r, p[i].x);
        x.b = std::min(x.b, p[i].y);
        x.t = std::max(x.t, p[i].y);
    }
    return x;
}

// The contact of `a` with `b` as `a` receives it, when their insides overlap. The normal is the
// axis of least overlap; the points are the ends of the shared stretch of b's face, pulled in a
// hair so that a point nudged against the normal lands inside b, not on its far edge.
bool touch(const Box& a, const Box& b, Contact& out) {
    const float ox = std::min(a.r, b.r) - std::max(a.l, b.l);
    const float oy = std::min(a.t, b.t) - std::max(a.b, b.b);
    if (!(ox > 0) || !(oy > 0)) return false;
    const auto span = [](float lo, float hi, float& p0, float& p1) {
        const float inset = (hi - lo) * 1e-3f;
        p0 = lo + inset;
        p1 = hi - inset;
    };
    float s0, s1;
    if (ox < oy) {
        const bool right = (a.l + a.r) > (b.l + b.r);
        const float face = right ? b.r : b.l;
        const float in = (b.r - b.l) * 1e-3f;
        span(std::max(a.b, b.b), std::min(a.t, b.t), s0, s1);
        out.normal = {right ? 1.0f : -1.0f, 0};
        out.points[0] = {face - out.normal.x * in, s0};
        out.points[1] = {face - out.normal.x * in, s1};
    } else {
        const bool above = (a.b + a.t) > (b.b + b.t);
        const float face = above ? b.t : b.b;
        const float in = (b.t - b.b) * 1e-3f;
        span(std::max(a.l, b.l), std::min(a.r, b.r), s0, s1);
        out.normal = {0, above ? 1.0f : -1.0f};
        out.points[0] = {s0, face - out.normal.y * in};
        out.points[1] = {s1, face - out.normal.y * in};
    }
    out.pointCount = 2;
    return true;
}

}  // namespace

ContactSystem::ContactSystem(Engine& engine) : engine_(engine) {
    colliders_.reserve(16);
    current_.reserve(32);
    previous_.reserve(32);
    hook_ = engine_.addFrameHook(FramePhase::Update, [this] { update(); });
}

ContactSystem::~ContactSystem() {
    engine_.removeFrameHook(hook_);
}

ContactSystem& ContactSystem::of(Engine& engine) {
    return engine.service<ContactSystem>();
}

void ContactSystem::add(Collider* c) {
    if (std::find(colliders_.begin(), colliders_.end(), c) == colliders_.end())
        colliders_.push_back(c);
}

void ContactSystem::remove(Collider* c) {
    std::erase(colliders_, c);
    // A collider that goes away ends its contacts without events: its handlers may be gone too.
    // While events go out the lists are being walked; update() drops them afterwards.
    if (updating_) return;
    const auto involves = [c](const Touch& t) { return t.a == c || t.b == c; };
    std::erase_if(previous_, involves);
    std::erase_if(current_, involves);
}

size_t ContactSystem::touching(const Collider& a, const Collider& b) const {
    return static_cast<size_t>(std::count_if(current_.begin(), current_.end(), [&](const Touch& t) {
        return (t.a == &a && t.b == &b) || (t.a == &b && t.b == &a);
    }));
}

void ContactSystem::boxAgainstBox(BoxCollider& a, BoxCollider& b) {
    Vec2 pa[4], pb[4];
    a.worldCorners(pa);
    b.worldCorners(pb);
    Touch t{&a, &b, {}};
    if (!touch(boundsOf(pa, 4), boundsOf(pb, 4), t.contact)) return;
    t.contact.collider = &a;
    t.contact.other = &b;
    current_.push_back(t);
}

void ContactSystem::boxAgainstTiles(BoxCollider& a, TileCollider& tc) {
    const TileLayer* layer = tc.layer();
    const Grid* grid = layer ? layer->grid() : nullptr;
    if (!grid || layer->count() == 0) return;
    // Work in the grid's own space, where cells are plain rectangles.
    Vec2 w[4], g[4];
    a.worldCorners(w);
    for (int i = 0; i < 4; ++i) g[i] = grid->worldToLocal(Vec3(w[i]));
    const Box box = boundsOf(g, 4);
    const Vec2 cs = grid->cellSize();
    const float fx0 = std::floor(box.l / cs.x), fx1 = std::floor(box.r / cs.x);
    const float fy0 = std::floor(box.b / cs.y), fy1 = std::floor(box.t / cs.y);
    // A box spanning a huge stretch of cells (or lost far away) is a mistake of scale: do not
    // walk millions of cells, nor turn a float past the int range into a cell.
    constexpr float kLimit = 1e9f;
    if (!((fx1 - fx0 + 1) * (fy1 - fy0 + 1) <= 4096.0f) || !(std::fabs(fx0) < kLimit) ||
        !(std::fabs(fx1) < kLimit) || !(std::fabs(fy0) < kLimit) || !(std::fabs(fy1) < kLimit)) {
        if (!warnedWide_)
            Log::warning(
                "ContactSystem: a box covers more than 4096 cells or lies beyond the "
                "grid's range; its tiles are skipped");
        warnedWide_ = true;
        return;
    }
    const int x0 = static_cast<int>(fx0), x1 = static_cast<int>(fx1);
    const int y0 = static_cast<int>(fy0), y1 = static_cast<int>(fy1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            ++cellsVisited_;
            const Cell c{x, y};
            const Tile* tile = layer->get(c);
            if (!tile || (tc.kind() && tile->kind != *tc.kind())) continue;
            const Box cell{float(x) * cs.x, float(y) * cs.y, float(x + 1) * cs.x,
                           float(y + 1) * cs.y};
            Touch t{&a, &tc, {}};
            if (!touch(box, cell, t.contact)) continue;
            // Back to world space.
            const Vec3 o = grid->localToWorld({0, 0});
            for (int i = 0; i < 2; ++i)
                t.contact.points[i] = grid->localToWorld(t.contact.points[i]).xy();
            Vec2 n = grid->localToWorld(t.contact.normal).xy() - o.xy();
            if (const float len = n.length(); len > 0) n = n / len;
            t.contact.normal = n;
            t.contact.collider = &a;
            t.contact.other = &tc;
            t.contact.hasCell = true;
            t.contact.cell = c;
            current_.push_back(t);
        }
    }
}

void ContactSystem::send(const Touch& t, bool begin) {
    // A handler may have switched either collider off meanwhile: its contacts went with it.
    const auto registered = [this](const Collider* c) {
        return std::find(colliders_.begin(), colliders_.end(), c) != colliders_.end();
    };
    if (!registered(t.a) || !registered(t.b)) return;
    // Each side hears of it from its own point of view.
    Contact theirs = t.contact;
    theirs.collider = t.contact.other;
    theirs.other = t.contact.collider;
    theirs.normal = -t.contact.normal;
    const auto deliver = [begin](Collider* c, const Contact& contact) {
        for (ContactHandler* h : c->gameObject().getComponents<ContactHandler>()) {
            auto* b = dynamic_cast<Behaviour*>(h);
            if (b && !b->isActiveAndEnabled()) continue;
            Log::guard([&] { begin ? h->onContactBegin(contact) : h->onContactEnd(contact); });
        }
    };
    deliver(t.a, t.contact);
    if (registered(t.b)) deliver(t.b, theirs);
}

void ContactSystem::update() {
    std::swap(current_, previous_);
    current_.clear();
    cellsVisited_ = 0;
    boxes_.clear();
    tiles_.clear();
    for (Collider* c : colliders_) {
        if (auto* b = dynamic_cast<BoxCollider*>(c))
            boxes_.push_back(b);
        else if (auto* t = dynamic_cast<TileCollider*>(c))
            tiles_.push_back(t);
    }
    for (size_t i = 0; i < boxes_.size(); ++i) {
        for (size_t j = i + 1; j < boxes_.size(); ++j)
            if (&boxes_[i]->gameObject() != &boxes_[j]->gameObject())
                boxAgainstBox(*boxes_[i], *boxes_[j]);
        for (TileCollider* t : tiles_) boxAgainstTiles(*boxes_[i], *t);
    }
    const auto byKey = [](const Touch& x, const Touch& y) { return x.key() < y.key(); };
    std::sort(current_.begin(), current_.end(), byKey);
    // Both lists sorted: a merge walk finds what began and what ended.
    updating_ = true;
    size_t i = 0, j = 0;
    while (i < current_.size() || j < previous_.size()) {
        if (j >= previous_.size() || (i < current_.size() && byKey(current_[i], previous_[j]))) {
            send(current_[i++], true);
        } else if (i >= current_.size() || byKey(previous_[j], current_[i])) {
            send(previous_[j++], false);
        } else {
            ++i, ++j;
        }
    }
    updating_ = false;
    // Contacts of colliders that left during the events are not kept.
    std::erase_if(current_, [this](const Touch& t) {
        return std::find(colliders_.begin(), colliders_.end(), t.a) == colliders_.end() ||
               std::find(colliders_.begin(), colliders_.end(), t.b) == colliders_.end();
    });
}

}  // namespace engine::tilemap
