/*
 * Holds the loaded scenes and defers changes to them: load and unload requests are checked by name
 * at once, then queued until applyPending runs them in the order they were made. A load creates
 * the scene, points building_ at it while its builder runs so that new root objects land there,
 * and then calls the listeners. An unload destroys the scene's root objects through the engine
 * before the scene itself is freed.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

namespace engine {

SceneManager::SceneManager(Engine& engine)
    : engine_(engine), persistent_(new Scene("DontDestroyOnLoad")) {
    // Objects made before any load live in an unnamed first scene.
    loaded_.push_back(std::unique_ptr<Scene>(new Scene("")));
    // A raw pointer into loaded_ stays valid when the vector grows, because the vector holds
    // owners and not the scenes themselves.
    active_ = loaded_.front().get();
}

SceneManager::~SceneManager() = default;

void SceneManager::registerScene(std::string name, Builder builder) {
    // Registering a name again replaces its builder.
    builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::hasScene(std::string_view name) const {
    return builders_.find(name) != builders_.end();
}

bool SceneManager::loadScene(std::string_view name, LoadSceneMode mode) {
    if (!hasScene(name)) {
        Log::errorf("Scene \"{}\" cannot be loaded: it is not registered", name);
        return false;
    }
    pending_.push_back({std::string(name), mode, false});
    return true;
}

bool SceneManager::unloadScene(std::string_view name) {
    if (!sceneByName(name)) {
        Log::errorf("Scene \"{}\" cannot be unloaded: it is not loaded", name);
        return false;
    }
    // The mode is only a filler here, since applyPending ignores it for an unload.
    pending_.push_back({std::string(name), LoadSceneMode::Additive, true});
    return true;
}

Scene* SceneManager::sceneByName(std::string_view name) {
    for (auto& s : loaded_)
        if (s->name() == name) return s.get();
    return nullptr;
}

SceneManager::SubscriptionId SceneManager::subscribeSceneLoaded(LoadedHandler handler) {
    const SubscriptionId id = nextListener_++;
    listeners_.emplace_back(id, std::move(handler));
    return id;
}

void SceneManager::unsubscribeSceneLoaded(SubscriptionId id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const auto& l) { return l.first == id; }),
                     listeners_.end());
}

void SceneManager::applyPending() {
    std::vector<PendingLoad> work;
    // A request made by a builder or listener during this pass goes to the emptied pending_ and
    // waits for the next call.
    work.swap(pending_);
    for (const PendingLoad& p : work) {
        if (p.unload) {
            // Looked up again because an earlier item of the same pass may already have unloaded
            // it.
            Scene* s = sceneByName(p.name);
            if (!s) continue;
            if (loaded_.size() == 1) {
                Log::errorf("Scene \"{}\" is the only loaded scene and stays", p.name);
                continue;
            }
            unload(*s);
        } else {
            load(p.name, p.mode);
        }
    }
}

void SceneManager::unload(Scene& scene) {
    while (!scene.roots_.empty()) engine_.destroyNow(scene.roots_.back());
    scene.loaded_ = false;
    auto it = std::find_if(loaded_.begin(), loaded_.end(),
                           [&](const auto& s) { return s.get() == &scene; });
    // Ownership is taken out first, so the scene outlives the erase and is freed when this method
    // returns.
    std::unique_ptr<Scene> gone = std::move(*it);
    loaded_.erase(it);
    // Null arises only while a Single load empties the list; load then makes the new scene active.
    if (active_ == &scene) active_ = loaded_.empty() ? nullptr : loaded_.front().get();
}

void SceneManager::load(const std::string& name, LoadSceneMode mode) {
    if (mode == LoadSceneMode::Single)
        while (!loaded_.empty()) unload(*loaded_.back());
    loaded_.push_back(std::unique_ptr<Scene>(new Scene(name)));
    Scene& scene = *loaded_.back();
    if (mode == LoadSceneMode::Single || !active_) active_ = &scene;
    Scene* outer = building_;
    building_ = &scene;
    auto it = builders_.find(name);
    if (it != builders_.end() && it->second) Log::guard([&] { it->second(scene); });
    building_ = outer;
    // A listener may subscribe or unsubscribe others.
    auto listeners = listeners_;
    for (auto& listener : listeners) Log::guard([&] { listener.second(scene, mode); });
}

}  // namespace engine
