/*
 * Lends out copies and takes them back through two lists of handles: spawning moves a copy from
 * the idle list to the spawned one or builds a new one, and despawning hides it and moves it back.
 * A late-update hook trims the idle list once it has been too long for a while. Spawning,
 * despawning and trimming share one timestamp that says since when there have been too many idle
 * copies. Handles to objects destroyed elsewhere read as null and are pruned before a spawn or a
 * trim.
 */
#include "engine/ui/GameObjectPool.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/Template.h"

namespace engine::ui {

// The factory shares ownership of the template, which therefore lives as long as the pool does. A
// null template gives an empty factory, which spawn() reports when it needs a new copy.
GameObjectPool::GameObjectPool(std::string name, std::shared_ptr<const Template> tpl,
                               Transform* parent, Settings settings)
    : GameObjectPool(std::move(name),
                     tpl ? Factory([tpl](Transform* p) { return tpl->instantiate(p); }) : Factory(),
                     parent, settings) {}

GameObjectPool::GameObjectPool(std::string name, Factory factory, Transform* parent,
                               Settings settings)
    : name_(std::move(name)),
      factory_(std::move(factory)),
      parentObject_(parent ? &parent->gameObject() : nullptr),
      parent_(parent),
      settings_(settings),
      engine_(&Engine::instance()) {
    // The hook captures `this`, so the destructor has to remove it.
    hook_ = engine_->addFrameHook(FramePhase::LateUpdate, [this] { cullStep(); });
}

GameObjectPool::~GameObjectPool() {
    if (engine_ && hook_) engine_->removeFrameHook(hook_);
}

double GameObjectPool::now() const {
    return engine_->time().unscaledTime();
}

void GameObjectPool::prune() {
    std::erase_if(spawned_, [](const Handle<GameObject>& h) { return !h.get(); });
    std::erase_if(idle_, [](const Idle& i) { return !i.go.get(); });
}

GameObject* GameObjectPool::spawn() {
    prune();
    GameObject* go = nullptr;
    if (!idle_.empty()) {
        // The most recently hidden copy: its resources are the warmest.
        go = idle_.back().go.get();
        idle_.pop_back();
        go->setActive(true);
    } else {
        // parent_ is a raw pointer; the handle tells whether its object still exists. Once it is
        // gone, new copies are made with a null parent.
        Transform* parent = parentObject_.get() ? parent_ : nullptr;
        if (!factory_) {
            Log::errorf("pool {}: nothing to make copies from", name_);
            return nullptr;
        }
        go = factory_(parent);
        if (!go) return nullptr;
        if (onCreate_) onCreate_(*go);
    }
    spawned_.emplace_back(go);
    if (static_cast<int>(idle_.size()) <= settings_.maxIdle) overSince_ = -1;
    return go;
}

bool GameObjectPool::despawn(GameObject* go) {
    auto it = std::find_if(spawned_.begin(), spawned_.end(),
                           [go](const Handle<GameObject>& h) { return h.get() == go; });
    // The null test matters even after a match: a null `go` equals any handle whose object has
    // been destroyed.
    if (!go || it == spawned_.end()) {
        Log::errorf("pool {}: despawn of an object the pool did not hand out", name_);
        return false;
    }
    spawned_.erase(it);
    go->setActive(false);
    // Appending keeps the list ordered from oldest to newest, which spawn() and cullStep() rely on
    // when they take from opposite ends.
    idle_.push_back({Handle<GameObject>(go), now()});
    // A running clock is left alone, so further despawns do not postpone the cull.
    if (settings_.cull && overSince_ < 0 && static_cast<int>(idle_.size()) > settings_.maxIdle)
        overSince_ = now();
    return true;
}

bool GameObjectPool::isSpawned(const GameObject* go) const {
    return std::any_of(spawned_.begin(), spawned_.end(),
                       [go](const Handle<GameObject>& h) { return h.get() == go; });
}

int GameObjectPool::spawnedCount() const {
    return static_cast<int>(
        std::count_if(spawned_.begin(), spawned_.end(),
                      [](const Handle<GameObject>& h) { return h.get() != nullptr; }));
}

int GameObjectPool::idleCount() const {
    return static_cast<int>(std::count_if(idle_.begin(), idle_.end(),
                                          [](const Idle& i) { return i.go.get() != nullptr; }));
}

void GameObjectPool::cullStep() {
    if (!settings_.cull || overSince_ < 0) return;
    prune();
    if (static_cast<int>(idle_.size()) <= settings_.maxIdle) {
        overSince_ = -1;
        return;
    }
    const double t = now();
    if (t - overSince_ < settings_.cullAfter) return;
    // With 9 idle, maxIdle 5 and cullPerPass 3, this pass removes min(3, 4) = 3. The 6 left
    // restart the clock, and the next pass removes one.
    int n = std::min(settings_.cullPerPass, static_cast<int>(idle_.size()) - settings_.maxIdle);
    // Oldest idle copies go first.
    for (int i = 0; i < n; ++i) destroy(idle_[static_cast<size_t>(i)].go.get());
    idle_.erase(idle_.begin(), idle_.begin() + n);
    overSince_ = static_cast<int>(idle_.size()) > settings_.maxIdle ? t : -1;
}

}  // namespace engine::ui
