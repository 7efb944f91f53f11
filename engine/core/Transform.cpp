/*
 * Maintains the parent and sibling links of the scene tree and converts between local and world
 * space. An object in a scene is listed either in its parent's children or, without a parent, in
 * the scene's roots, and moves keep the two lists and the scene pointers in step. World values are
 * worked out by climbing the parents on each call, so moving a parent requires no update below it.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"

namespace engine {

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// A transform counts as its own child here, which lets setParent refuse an object as its own
// parent with the same test.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

namespace {

// Searched from the back: teardowns take the last first.
template <class T>
void eraseOne(std::vector<T>& list, T item) {
    auto it = std::find(list.rbegin(), list.rend(), item);
    // A reverse iterator's base lies one past its element, hence the extra step: for b in {a, b,
    // c}, base() is at c and next(it).base() at b.
    if (it != list.rend()) list.erase(std::next(it).base());
}

}  // namespace

void Transform::detachFromParent() {
    if (parent_) {
        eraseOne(parent_->children_, this);
        parent_ = nullptr;
    } else if (Scene* s = gameObject_->scene_) {
        eraseOne(s->roots_, gameObject_);
    }
}

// Each object holds its own scene pointer, so the whole subtree has to be visited.
void Transform::assignScene(Scene* scene) {
    gameObject_->scene_ = scene;
    for (Transform* c : children_) c->assignScene(scene);
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // The teardown frees what hangs below the dying object when it ends: an object moved out
    // would be left half destroyed, one moved in would never hear onDestroy.
    if (gameObject_->tearingDown_ || (parent && parent->gameObject_->tearingDown_)) {
        Log::errorf("Cannot move \"{}\" while it or its new parent is being destroyed",
                    gameObject_->name());
        return;
    }
    // Such a link would close a loop, and every climb along parent_ through it would never end.
    if (parent && parent->isChildOf(*this)) {
        Log::errorf("Cannot parent \"{}\" under its own descendant \"{}\"", gameObject_->name(),
                    parent->gameObject().name());
        return;
    }
    // Read before detaching, because these values are computed through the old parents.
    const Vec3 worldPos = position();
    const float worldRot = rotationZ();
    const Vec3 worldScale = lossyScale();
    const bool wasActive = gameObject_->activeInHierarchy();
    Scene* scene = gameObject_->scene_;

    detachFromParent();
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(this);
        scene = parent->gameObject_->scene_;
    } else if (scene) {
        // An object losing its parent stays in its scene and becomes the last root.
        scene->roots_.push_back(gameObject_);
    }
    assignScene(scene);

    if (worldPositionStays) {
        // Local values are solved so the world ones stay: a world turn of 90 under a parent at 30
        // becomes 60. Without this block the local values are kept and the object shifts with its
        // new parent.
        localRotationZ_ = worldRot - (parent ? parent->rotationZ() : 0.0f);
        localScale_ = parent ? divideBy(worldScale, parent->lossyScale()) : worldScale;
        setPosition(worldPos);
    }
    // activeSelf is untouched, but moving under or out of an inactive parent can still change the
    // effective state.
    const bool nowActive = gameObject_->activeInHierarchy();
    if (wasActive != nowActive) gameObject_->engine().propagateActive(*gameObject_, nowActive);
}

size_t Transform::siblingIndex() const {
    if (parent_) {
        const auto& sib = parent_->children_;
        return static_cast<size_t>(std::find(sib.begin(), sib.end(), this) - sib.begin());
    }
    if (Scene* s = gameObject_->scene_) {
        const auto& roots = s->roots_;
        return static_cast<size_t>(std::find(roots.begin(), roots.end(), gameObject_) -
                                   roots.begin());
    }
    return 0;
}

namespace {

template <class T>
void moveTo(std::vector<T>& list, T item, size_t index) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts places after removal: moving a in {a, b, c} to 2 leaves {b, c} and gives
    // {b, c, a}. Larger values are clamped to the end.
    index = std::min(index, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), item);
}

}  // namespace

void Transform::setSiblingIndex(size_t index) {
    if (parent_)
        moveTo(parent_->children_, this, index);
    else if (Scene* s = gameObject_->scene_)
        moveTo(s->roots_, gameObject_, index);
}

void Transform::setAsLastSibling() {
    // The cast gives the largest size_t, which moveTo clamps to the end.
    setSiblingIndex(static_cast<size_t>(-1));
}

Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" reads like "a/b".
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (const Transform* c : at->children_)
            if (c->gameObject_->name() == part) {
                // The first child of that name is final, with no backtracking: if only a second
                // "a" holds "b", "a/b" gives null.
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    // A path without any name, empty or only slashes, gives null rather than this transform.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

// Most interface nodes are neither turned nor scaled: those steps are skipped (they would give
// the same floats), and a turn's sine and cosine are kept while its angle stays, so the walk up
// the parents costs no trigonometry per call.
Vec3 Transform::localToWorld(Vec3 local) const {
    Vec3 p = local;
    for (const Transform* t = this; t; t = t->parent_) {
        // The order is scale, turn, move: (1, 0) with scale 2, turn 90 and position (5, 0) goes to
        // (2, 0), (0, 2), then (5, 2).
        if (t->localScale_.x != 1 || t->localScale_.y != 1 || t->localScale_.z != 1)
            p = scaleBy(p, t->localScale_);
        if (t->localRotationZ_ != 0) {
            if (t->turnDegrees_ != t->localRotationZ_) {
                const float r = t->localRotationZ_ * kDegToRad;
                t->turnCos_ = std::cos(r);
                t->turnSin_ = std::sin(r);
                t->turnDegrees_ = t->localRotationZ_;
            }
            p = {p.x * t->turnCos_ - p.y * t->turnSin_, p.x * t->turnSin_ + p.y * t->turnCos_, p.z};
        }
        p = {p.x + t->localPosition_.x, p.y + t->localPosition_.y, p.z + t->localPosition_.z};
    }
    return p;
}

Vec3 Transform::worldToLocal(Vec3 world) const {
    // The recursion reaches the root first and undoes the outermost transform first, the reverse
    // of localToWorld.
    return parentToLocal(parent_ ? parent_->worldToLocal(world) : world);
}

Vec3 Transform::parentToLocal(Vec3 inParent) const {
    // Undoes localToWorld's steps backwards: (5, 2) becomes (0, 2), (2, 0), then (1, 0).
    const Vec3 d = inParent - localPosition_;
    const Vec2 turned = rotate(d.xy(), -localRotationZ_);
    return divideBy({turned.x, turned.y, d.z}, localScale_);
}

Vec3 Transform::position() const {
    // localPosition_ is already in the parent's space, so the object's own turn and scale play no
    // part.
    return parent_ ? parent_->localToWorld(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->worldToLocal(world) : world;
}

float Transform::rotationZ() const {
    // Angles are summed without wrapping: 350 under 20 gives 370.
    return localRotationZ_ + (parent_ ? parent_->rotationZ() : 0.0f);
}

void Transform::setRotationZ(float degrees) {
    localRotationZ_ = degrees - (parent_ ? parent_->rotationZ() : 0.0f);
}

Vec3 Transform::lossyScale() const {
    // Multiplies scales up the chain and leaves turns out of account.
    return parent_ ? scaleBy(localScale_, parent_->lossyScale()) : localScale_;
}

}  // namespace engine
