// The engine object and its frame loop. step(dt) runs one frame in this order:
//   time advance, EarlyUpdate hooks, start of new behaviours, update, Update hooks,
//   delayed calls, routines, Animation hooks (tweens), lateUpdate, LateUpdate hooks,
//   deferred destroys, pending scene loads, EndOfFrame hooks (drawing).
// Only objects that exist when a pass begins take part in it; objects destroyed meanwhile are
// skipped. An idle frame allocates nothing.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/LiveObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Transform;

enum class FramePhase { EarlyUpdate, Update, Animation, LateUpdate, EndOfFrame };
constexpr int kFramePhaseCount = 5;

class Engine : public LiveObject<Engine, LiveWins::Last> {
public:
    using HookId = uint64_t;

    // The newest living Engine is the instance; destroying it hands back to the newest one left.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine; one is made on first use when none exists.
    static Engine& instance();

    void step(float dt);

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    SceneManager& scenes() { return *scenes_; }
    RoutineScheduler& routines() { return routines_; }

    // The platform layer reports going to the background and back, and quitting.
    void applicationPaused(bool paused);
    void applicationQuit();

    HookId addFrameHook(FramePhase phase, std::function<void()> hook);
    void removeFrameHook(HookId id);

    // One object of type T per engine, made on first use with T(Engine&) and destroyed with the
    // engine after every scene object (tweens, interface systems).
    template <class T>
    T& service() {
        for (auto& [type, ptr] : services_)
            if (type == std::type_index(typeid(T))) return *static_cast<T*>(ptr.get());
        auto made = std::make_shared<T>(*this);
        T& ref = *made;
        services_.emplace_back(std::type_index(typeid(T)), std::move(made));
        return ref;
    }
    template <class T>
    T* findService() {
        for (auto& [type, ptr] : services_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(ptr.get());
        return nullptr;
    }

    size_t objectCount() const;

private:
    friend class GameObject;
    friend class Behaviour;
    friend class Transform;
    friend class SceneManager;
    friend void destroy(GameObject*, float);
    friend void destroy(Component*, float);
    friend void destroyImmediate(GameObject*);
    friend void destroyImmediate(Component*);
    friend void dontDestroyOnLoad(GameObject*);

    struct Hook {
        HookId id;
        std::function<void()> fn;
    };
    struct Invoke {
        Behaviour* owner;
        uint64_t id;
        double due;
        float rate;  // <= 0: once
        std::function<void()> fn;
    };
    struct DelayedDestroy {
        Object* target;
        std::weak_ptr<const void> token;
        double due;
    };
    static void markSubtreeDestroyed(GameObject& go);

    // Object bookkeeping (Engine.cpp).
    GameObject* createObject(std::string name, Transform* parent);
    void registerBehaviour(Behaviour* b);
    void requestDestroy(GameObject* go, float delay);
    void requestDestroy(Component* c, float delay);
    void destroyNow(GameObject* go);
    void destroyNow(Component* c);
    void forget(Behaviour* b);  // drop every reference the loop holds
    void freeObject(GameObject* go);
    void propagateActive(GameObject& go, bool nowActive);
    void wake(Behaviour& b);
    void runHooks(FramePhase phase);
    void runStarts();
    void runInvokes();
    void runDestroys();
    void compact();
    void keepAcrossLoads(GameObject& root);
    template <class B>
    void guardedCall(B* b, void (B::*hook)()) {
        Log::guard([&] { (b->*hook)(); });
    }
    uint64_t addInvoke(Behaviour* owner, std::function<void()> fn, float first, float rate);
    void cancelInvokes(const Behaviour* owner);
    void cancelInvoke(uint64_t id);
    bool hasInvokes(const Behaviour* owner) const;

    Time time_;
    RoutineScheduler routines_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Behaviour*> behaviours_;
    std::vector<Behaviour*> pendingStart_;
    std::vector<Behaviour*> startBatch_;
    std::vector<std::unique_ptr<Invoke>> invokes_;
    struct PendingDestroy {
        Object* target;
        std::weak_ptr<const void> token;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<std::unique_ptr<Hook>> hooks_[kFramePhaseCount];
    int hookDepth_ = 0;
    bool hooksRemoved_ = false;
    int invokeDepth_ = 0;
    bool invokesCancelled_ = false;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;
    std::unique_ptr<SceneManager> scenes_;
    HookId nextHook_ = 1;
    uint64_t nextInvoke_ = 1;
    bool needsCompact_ = false;
    bool inStep_ = false;
};

}  // namespace engine
