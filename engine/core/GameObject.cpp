/*
 * Finds objects by name, path or tag and hands creation, activation and destruction on to the
 * engine. A search takes scene after scene and root after root, then goes depth first, so when
 * several objects match, this order decides which is returned. Attaching a component clears the
 * remembered lookups and registers behaviours with the engine.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

template <class Pred>
GameObject* findFirst(GameObject& go, const Pred& pred) {
    // Stopping here hides the whole subtree. As the searches start at roots, checking only
    // activeSelf on the way down amounts to activeInHierarchy without climbing back up for each
    // object.
    if (!go.activeSelf() || go.isDestroyed()) return nullptr;
    if (pred(go)) return &go;
    for (Transform* c : go.transform().children())
        if (GameObject* hit = findFirst(c->gameObject(), pred)) return hit;
    return nullptr;
}

template <class Pred>
void findAll(GameObject& go, const Pred& pred, std::vector<GameObject*>& out) {
    if (!go.activeSelf() || go.isDestroyed()) return;
    if (pred(go)) out.push_back(&go);
    for (Transform* c : go.transform().children()) findAll(c->gameObject(), pred, out);
}

// Loaded scenes first, then the one kept across loads.
template <class F>
void forEachScene(SceneManager& scenes, const F& f) {
    for (size_t i = 0; i < scenes.loadedSceneCount(); ++i) f(scenes.loadedScene(i));
    f(scenes.dontDestroyOnLoadScene());
}

}  // namespace

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::create(std::string name, Transform* parent) {
    // A child takes its parent's engine, which need not be the current one. Only a parentless
    // object asks for the instance, which may create an engine.
    Engine& engine = parent ? parent->gameObject().engine() : Engine::instance();
    return engine.createObject(std::move(name), parent);
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    // Compared before and after because the flag alone may change nothing: under an inactive
    // parent both are false, so the flag is stored and nothing is propagated.
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    if (was != now) engine_->propagateActive(*this, now);
}

void GameObject::remember(const void* type, Component* component, void* found) const {
    for (Lookup& l : lookups_)
        if (l.type == type) {
            // Overwritten in place, since getComponent stops at the first entry of a type and
            // would keep meeting the stale one.
            l.component = component;
            l.found = found;
            return;
        }
    lookups_.push_back({type, component, found});
}

void GameObject::attach(std::unique_ptr<Component> component) {
    // Null answers are remembered too, so without this a type looked up earlier would still seem
    // absent after being added.
    forgetLookups();
    component->gameObject_ = this;
    Component* raw = component.get();
    components_.push_back(std::move(component));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) engine_->registerBehaviour(b);
}

GameObject* GameObject::find(std::string_view name) {
    SceneManager& scenes = Engine::instance().scenes();
    GameObject* hit = nullptr;
    const size_t slash = name.find('/');
    // Only the first slash splits: "a/b/c" looks for a root "a" and leaves "b/c" to
    // Transform::find.
    if (slash != std::string_view::npos) {
        const std::string_view rootName = name.substr(0, slash);
        const std::string_view rest = name.substr(slash + 1);
        forEachScene(scenes, [&](Scene& s) {
            for (GameObject* root : s.rootGameObjects()) {
                // Leaves only this scene's callback; later scenes still run theirs and return at
                // their first root, which keeps the hit.
                if (hit) return;
                if (root->name() != rootName || root->isDestroyed()) continue;
                Transform* t = root->transform().find(rest);
                // Transform::find ignores activity, so the target is checked here. A rejected one
                // lets the search go on to another root of the same name.
                if (t && t->gameObject().activeInHierarchy() && !t->gameObject().isDestroyed())
                    hit = &t->gameObject();
            }
        });
        return hit;
    }
    forEachScene(scenes, [&](Scene& s) {
        for (GameObject* root : s.rootGameObjects()) {
            if (hit) return;
            hit = findFirst(*root, [&](GameObject& g) { return g.name() == name; });
        }
    });
    return hit;
}

GameObject* GameObject::findWithTag(std::string_view tag) {
    GameObject* hit = nullptr;
    forEachScene(Engine::instance().scenes(), [&](Scene& s) {
        for (GameObject* root : s.rootGameObjects()) {
            if (hit) return;
            hit = findFirst(*root, [&](GameObject& g) { return g.tag() == tag; });
        }
    });
    return hit;
}

std::vector<GameObject*> GameObject::findGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    forEachScene(Engine::instance().scenes(), [&](Scene& s) {
        for (GameObject* root : s.rootGameObjects())
            findAll(
                *root, [&](GameObject& g) { return g.tag() == tag; }, out);
    });
    return out;
}

Transform& Component::transform() const {
    return gameObject_->transform();
}

void destroy(GameObject* object, float delay) {
    if (object) object->engine().requestDestroy(object, delay);
}
void destroy(Component* component, float delay) {
    if (component) component->gameObject().engine().requestDestroy(component, delay);
}
void destroyImmediate(GameObject* object) {
    if (object) object->engine().destroyNow(object);
}
void destroyImmediate(Component* component) {
    if (component) component->gameObject().engine().destroyNow(component);
}

void dontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // A call on a child takes its topmost ancestor, and so the whole tree, along.
    GameObject& root = object->transform().root().gameObject();
    root.engine().keepAcrossLoads(root);
}

}  // namespace engine
