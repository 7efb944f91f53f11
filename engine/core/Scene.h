// Scenes: named builders that fill a fresh scene with objects. Loading happens at the end of the
// current frame. Single unloads every loaded scene (not the one kept across loads) first;
// Additive adds a scene beside them. Listeners hear every finished load.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class GameObject;

enum class LoadSceneMode { Single, Additive };

class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    size_t rootCount() const { return roots_.size(); }
    const std::vector<GameObject*>& rootGameObjects() const { return roots_; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;

    explicit Scene(std::string name) : name_(std::move(name)) {}

    std::string name_;
    bool loaded_ = true;
    std::vector<GameObject*> roots_;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    using LoadedHandler = std::function<void(Scene&, LoadSceneMode)>;
    using SubscriptionId = uint64_t;

    explicit SceneManager(Engine& engine);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void registerScene(std::string name, Builder builder);
    bool hasScene(std::string_view name) const;
    // False (and an error logged) for a name never registered.
    bool loadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads a loaded scene at the end of the frame, destroying its objects.
    bool unloadScene(std::string_view name);

    Scene& activeScene() { return *active_; }
    void setActiveScene(Scene& scene) { active_ = &scene; }
    Scene* sceneByName(std::string_view name);
    size_t loadedSceneCount() const { return loaded_.size(); }
    Scene& loadedScene(size_t index) { return *loaded_[index]; }
    Scene& dontDestroyOnLoadScene() { return *persistent_; }

    SubscriptionId subscribeSceneLoaded(LoadedHandler handler);
    void unsubscribeSceneLoaded(SubscriptionId id);

private:
    friend class Engine;
    friend class GameObject;

    struct PendingLoad {
        std::string name;
        LoadSceneMode mode;
        bool unload;
    };

    bool hasPending() const { return !pending_.empty(); }
    void applyPending();  // end of frame
    void load(const std::string& name, LoadSceneMode mode);
    void unload(Scene& scene);
    // Where GameObject::create puts a root object.
    Scene& sceneForNewObjects() { return building_ ? *building_ : *active_; }

    Engine& engine_;
    std::map<std::string, Builder, std::less<>> builders_;
    std::vector<std::unique_ptr<Scene>> loaded_;
    std::unique_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    Scene* building_ = nullptr;
    std::vector<PendingLoad> pending_;
    std::vector<std::pair<SubscriptionId, LoadedHandler>> listeners_;
    SubscriptionId nextListener_ = 1;
};

}  // namespace engine
