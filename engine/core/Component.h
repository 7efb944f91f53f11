// A part attached to a GameObject. Components are created with GameObject::addComponent and owned
// by their object.
#pragma once

#include "engine/core/Handle.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;

private:
    friend class GameObject;
    friend class Engine;

    GameObject* gameObject_ = nullptr;
};

}  // namespace engine
