// Position, rotation about z and scale of a GameObject, and its place in the hierarchy. Every
// GameObject has exactly one, as a member; children are kept in sibling order.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Scene;

class Transform {
public:
    explicit Transform(GameObject& owner) : gameObject_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *gameObject_; }

    // Hierarchy. setParent refuses (and logs) a parent inside its own subtree.
    Transform* parent() const { return parent_; }
    Transform& root();
    void setParent(Transform* parent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t index) const {
        return index < children_.size() ? children_[index] : nullptr;
    }
    const std::vector<Transform*>& children() const { return children_; }
    size_t siblingIndex() const;
    void setSiblingIndex(size_t index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    bool isChildOf(const Transform& ancestor) const;  // true for itself too
    // Descendant by a path of names ("a/b/c"), or null.
    Transform* find(std::string_view path) const;

    // Local values are relative to the parent.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) { localPosition_ = p; }
    float localRotationZ() const { return localRotationZ_; }
    void setLocalRotationZ(float degrees) { localRotationZ_ = degrees; }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; }

    // World values.
    Vec3 position() const;
    void setPosition(Vec3 world);
    float rotationZ() const;
    void setRotationZ(float degrees);
    Vec3 lossyScale() const;

    Vec3 localToWorld(Vec3 local) const;
    Vec3 worldToLocal(Vec3 world) const;
    // One step of worldToLocal: a point in the parent's space to this one's. A walk down the
    // hierarchy that carries a point gets the same floats as worldToLocal at every object.
    Vec3 parentToLocal(Vec3 inParent) const;

private:
    friend class GameObject;
    friend class Engine;

    void detachFromParent();  // from the parent's children or the scene's roots
    void assignScene(Scene* scene);

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    float localRotationZ_ = 0;
    Vec3 localScale_{1, 1, 1};
    // localToWorld's sine and cosine of localRotationZ_, for the angle they were made for.
    mutable float turnDegrees_ = 0, turnCos_ = 1, turnSin_ = 0;
};

}  // namespace engine
