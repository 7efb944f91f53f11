// Reusable copies of a template. spawn() takes an idle copy (or makes one), despawn() hides it
// for reuse. Idle copies above `maxIdle` are culled: once the idle count has stayed above the
// limit for `cullAfter` seconds (unscaled), up to `cullPerPass` of the oldest are destroyed, and
// the wait starts again while too many remain.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::ui {

class Template;

class GameObjectPool {
public:
    struct Settings {
        bool cull = true;
        int maxIdle = 5;
        float cullAfter = 1.0f;
        int cullPerPass = 3;
    };
    using Factory = std::function<GameObject*(Transform* parent)>;

    GameObjectPool(std::string name, std::shared_ptr<const Template> tpl, Transform* parent,
                   Settings settings);
    GameObjectPool(std::string name, Factory factory, Transform* parent, Settings settings);
    ~GameObjectPool();
    GameObjectPool(const GameObjectPool&) = delete;
    GameObjectPool& operator=(const GameObjectPool&) = delete;

    const std::string& name() const { return name_; }
    const Settings& settings() const { return settings_; }

    // Called once for every new copy, before it is first handed out.
    void setOnCreate(std::function<void(GameObject&)> fn) { onCreate_ = std::move(fn); }

    // An active copy under the pool's parent, or null when no copy can be made.
    GameObject* spawn();
    // Hides a copy this pool made; false (logged) for anything else or a copy already idle.
    bool despawn(GameObject* go);
    bool isSpawned(const GameObject* go) const;

    int spawnedCount() const;
    int idleCount() const;

    // The cull step; the pool runs it every frame by itself.
    void cullStep();

private:
    struct Idle {
        Handle<GameObject> go;
        double since;
    };
    void prune();
    double now() const;

    std::string name_;
    Factory factory_;
    Handle<GameObject> parentObject_;
    Transform* parent_;
    Settings settings_;
    std::function<void(GameObject&)> onCreate_;
    std::vector<Handle<GameObject>> spawned_;
    std::vector<Idle> idle_;
    Engine* engine_;
    Engine::HookId hook_ = 0;
    double overSince_ = -1;  // when the idle count went over the limit; < 0: not over
};

}  // namespace engine::ui
