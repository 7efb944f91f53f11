// A named object of the scene graph: a Transform, a tag, an active flag and its components.
// Objects are made with GameObject::create and owned by the engine; a raw pointer stays valid
// until the end of the frame in which the object is destroyed (use a Handle to keep one longer).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

class Behaviour;
class Engine;
class Scene;

class GameObject final : public Object {
public:
    // Made in the parent's scene, or in the active scene (the scene being built while a scene
    // builder runs).
    static GameObject* create(std::string name, Transform* parent = nullptr);

    // First active object with this name; a name with '/' is a path from a root ("a/b/c").
    static GameObject* find(std::string_view name);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    Engine& engine() const { return *engine_; }

    template <class T, class... A>
    T* addComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        attach(std::move(owned));
        return raw;
    }

    // The first live component that is a T. Answers are remembered by type, so the lookups a
    // frame repeats (the interface walk asks every node for its canvas, group, mask and graphic)
    // cost no dynamic_cast once answered; adding or removing a component forgets them, and a
    // remembered component destroyed since is looked for again.
    template <class T>
    T* getComponent() const {
        const void* type = typeKey<T>();
        for (const Lookup& l : lookups_)
            if (l.type == type) {
                if (!l.component || !l.component->isDestroyed()) return static_cast<T*>(l.found);
                break;
            }
        Component* component = nullptr;
        T* found = nullptr;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) {
                component = c.get();
                found = t;
                break;
            }
        remember(type, component, found);
        return found;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first in sibling order.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* found = t->gameObject().getComponent<T>()) return found;
        return nullptr;
    }

    size_t componentCount() const { return components_.size(); }

    ~GameObject() override;

private:
    friend class Engine;
    friend class Transform;
    friend class Behaviour;

    GameObject(Engine& engine, std::string name);
    void attach(std::unique_ptr<Component> component);

    struct Lookup {
        const void* type;
        Component* component;  // the answer as a component, to see whether it was destroyed
        void* found;           // the answer as the type asked for
    };
    template <class T>
    static const void* typeKey() {
        static const char key = 0;
        return &key;
    }
    void remember(const void* type, Component* component, void* found) const;
    void forgetLookups() { lookups_.clear(); }

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) out.push_back(t);
        for (Transform* child : transform_.children())
            child->gameObject().collectInChildren<T>(out, includeInactive);
    }

    Engine* engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool tearingDown_ = false;
    size_t slot_ = 0;  // index in the engine's object list
    Transform transform_;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<Lookup> lookups_;
};

// Deferred to the end of the frame (or `delay` seconds of scaled time later); children go too.
void destroy(GameObject* object, float delay = 0);
void destroy(Component* component, float delay = 0);
// At once. Safe from inside update loops; the caller must not touch the object afterwards.
void destroyImmediate(GameObject* object);
void destroyImmediate(Component* component);
// Moves the object's root into the scene that survives scene loads.
void dontDestroyOnLoad(GameObject* object);

}  // namespace engine
