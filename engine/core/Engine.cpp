// Sections: life, frame, delayed calls, objects.

#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

// Seconds added to the clock before due times are compared. Summed frame times can land just
// short: with a call due at 1.0 and the clock at 0.9999999, the sum 1.0000009 lets it run this
// frame instead of the next.
constexpr double kTimeSlack = 1e-6;

// Keeps the order of what remains, so behaviours go on updating in the order they were registered.
// Indices shift, so slot_ has to be renumbered afterwards.
template <class T>
void eraseNulls(std::vector<T*>& v) {
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
}

// Pre-order list of a subtree.
void collectSubtree(GameObject& go, std::vector<GameObject*>& out) {
    // Parents come before their children. The list is appended to, so a caller that reuses one
    // clears it first.
    out.push_back(&go);
    for (Transform* c : go.transform().children()) collectSubtree(c->gameObject(), out);
}

}  // namespace

// ---- life ---------------------------------------------------------------------------------------

Engine::Engine() : LiveObject(this), routines_(time_) {
    scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
    inStep_ = true;  // no compacting after each object: the lists go as a whole
    // Scene objects first, so that their onDestroy still finds every service.
    for (size_t i = 0; i < scenes_->loadedSceneCount(); ++i) {
        // The loop below ends only because destroyNow() takes each root out of roots_.
        Scene& s = scenes_->loadedScene(i);
        while (!s.roots_.empty()) destroyNow(s.roots_.back());
    }
    Scene& keep = scenes_->dontDestroyOnLoadScene();
    while (!keep.roots_.empty()) destroyNow(keep.roots_.back());
    // By now these are slots that destroyNow() emptied; inStep_ kept them from being compacted
    // away.
    objects_.clear();
    routines_.stopAll();
    while (!services_.empty()) services_.pop_back();
    // What is freed after this point no longer finds this engine current.
    stepDown();
}

Engine& Engine::instance() {
    if (!live()) {
        // Building an engine makes it the live one, which the return below relies on. If an
        // earlier fallback is still held here, it is destroyed only after its replacement has been
        // constructed.
        static std::unique_ptr<Engine> fallback;
        fallback = std::make_unique<Engine>();
    }
    return *live();
}

// Objects freed during a step leave null slots until compact(), so the size of the list would
// count too many.
size_t Engine::objectCount() const {
    return static_cast<size_t>(std::count_if(objects_.begin(), objects_.end(),
                                             [](const auto& o) { return o != nullptr; }));
}

// ---- frame --------------------------------------------------------------------------------------

void Engine::step(float dt) {
    // While this is set, compact() leaves behaviours_ and objects_ alone. Callbacks can then
    // destroy things without shifting the indices that the loops below and slot_ depend on.
    inStep_ = true;
    time_.advance(dt);
    runHooks(FramePhase::EarlyUpdate);
    // Runs ahead of the update loop, so a behaviour gets its first update in the same frame as its
    // start.
    runStarts();
    {
        // Walked by index up to the size at entry: a callback may add behaviours, which can
        // reallocate the vector, and those wait for a later frame. Destroyed ones leave a null
        // slot, hence the check on b.
        const size_t n = behaviours_.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = behaviours_[i];
            if (b && b->started_ && b->isActiveAndEnabled()) guardedCall(b, &Behaviour::update);
        }
    }
    runHooks(FramePhase::Update);
    runInvokes();
    routines_.tick();
    runHooks(FramePhase::Animation);
    {
        const size_t n = behaviours_.size();
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = behaviours_[i];
            if (b && b->started_ && b->isActiveAndEnabled()) guardedCall(b, &Behaviour::lateUpdate);
        }
    }
    runHooks(FramePhase::LateUpdate);
    // Destroys requested so far are carried out here, after lateUpdate and before any scene
    // change. The second run below takes what the scene change itself requested.
    runDestroys();
    if (scenes_->hasPending()) {
        scenes_->applyPending();
        runDestroys();
    }
    // A destroy requested from one of these hooks is marked at once but waits for the next
    // runDestroys() to be freed.
    runHooks(FramePhase::EndOfFrame);
    inStep_ = false;
    compact();
}

void Engine::runStarts() {
    if (pendingStart_.empty()) return;
    // The batch is empty between calls, so the swap leaves pendingStart_ free to collect
    // behaviours that are registered while start() runs. Those start next frame.
    startBatch_.swap(pendingStart_);
    pendingStart_.clear();
    for (size_t i = 0; i < startBatch_.size(); ++i) {
        Behaviour* b = startBatch_[i];
        // forget() nulls the entry of a behaviour destroyed by an earlier start() in this batch.
        if (!b || b->started_) continue;
        if (b->awoken_ && b->isActiveAndEnabled()) {
            // Set before the call, so start() is not tried a second time whatever happens inside
            // it.
            b->started_ = true;
            guardedCall(b, &Behaviour::start);
        } else {
            pendingStart_.push_back(b);  // starts once it is active and enabled
        }
    }
    startBatch_.clear();
}

Engine::HookId Engine::addFrameHook(FramePhase phase, std::function<void()> hook) {
    // Each hook has its own allocation: a hook that adds another may make the list reallocate, but
    // the Hook being run does not move.
    auto h = std::make_unique<Hook>();
    h->id = nextHook_++;
    h->fn = std::move(hook);
    const HookId id = h->id;
    hooks_[static_cast<int>(phase)].push_back(std::move(h));
    return id;
}

void Engine::removeFrameHook(HookId id) {
    // The id does not tell its phase, so every list is searched. A hook may remove itself, and
    // erasing it here would destroy the function that is still executing.
    for (auto& list : hooks_)
        for (auto& h : list)
            if (h && h->id == id) {
                h->id = 0;  // freed once no hook runs
                hooksRemoved_ = true;
            }
    if (hookDepth_ == 0) compact();
}

void Engine::runHooks(FramePhase phase) {
    auto& list = hooks_[static_cast<int>(phase)];
    if (list.empty()) return;
    // A depth rather than a flag, so that a nested run ending does not allow compact() to free
    // hooks the outer run still uses.
    ++hookDepth_;
    // Hooks added during this run are first called the next time the phase runs.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Hook* h = list[i].get();
        if (h->id) Log::guard(h->fn);
    }
    --hookDepth_;
}

void Engine::applicationPaused(bool paused) {
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && b->isActiveAndEnabled()) Log::guard([&] { b->onApplicationPause(paused); });
    }
}

void Engine::applicationQuit() {
    const size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i)
        if (Behaviour* b = behaviours_[i]; b && b->isActiveAndEnabled())
            guardedCall(b, &Behaviour::onApplicationQuit);
}

// ---- delayed calls ------------------------------------------------------------------------------

uint64_t Engine::addInvoke(Behaviour* owner, std::function<void()> fn, float first, float rate) {
    auto inv = std::make_unique<Invoke>();
    inv->owner = owner;
    inv->id = nextInvoke_++;
    // Scaled time. A negative delay counts as 0, so such a call runs in the next runInvokes(),
    // which is still this frame when it is added from update().
    inv->due = time_.time() + std::max(0.0f, first);
    inv->rate = rate;
    inv->fn = std::move(fn);
    const uint64_t id = inv->id;
    invokes_.push_back(std::move(inv));
    return id;
}

void Engine::cancelInvokes(const Behaviour* owner) {
    for (auto& inv : invokes_)
        if (inv->owner == owner) {
            // A null owner means cancelled. The entry stays until compact(), because this may be
            // called from inside the very function it holds.
            inv->owner = nullptr;
            invokesCancelled_ = true;
        }
}

void Engine::cancelInvoke(uint64_t id) {
    for (auto& inv : invokes_)
        if (inv->id == id && inv->owner) {
            inv->owner = nullptr;
            invokesCancelled_ = true;
        }
}

bool Engine::hasInvokes(const Behaviour* owner) const {
    // A one-shot call loses its owner before it runs, so it no longer counts as pending inside its
    // own callback.
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](const auto& inv) { return inv->owner == owner; });
}

void Engine::runInvokes() {
    if (invokes_.empty()) return;
    ++invokeDepth_;
    const double now = time_.time() + kTimeSlack;
    // Calls added by a callback lie past n and wait for the next frame, even with no delay. That
    // keeps a call that re-adds itself from looping forever.
    const size_t n = invokes_.size();
    for (size_t i = 0; i < n; ++i) {
        Invoke* inv = invokes_[i].get();
        // Owner is read again on each pass, since the callback may cancel the call or destroy its
        // owner. With rate 0.1, due 1.0 and the clock at 1.25, it runs for 1.0, 1.1 and 1.2, then
        // stops at 1.3.
        while (inv->owner && !inv->owner->isDestroyed() && now >= inv->due) {
            if (inv->rate > 0) {
                // Advanced from the old due time, not from now, so late frames do not make the
                // rhythm drift. It happens before the call, as does clearing the owner of a
                // one-shot.
                inv->due += inv->rate;
            } else {
                inv->owner = nullptr;
                invokesCancelled_ = true;
            }
            Log::guard(inv->fn);
        }
    }
    --invokeDepth_;
}

// ---- objects ------------------------------------------------------------------------------------

GameObject* Engine::createObject(std::string name, Transform* parent) {
    std::unique_ptr<GameObject> owned(new GameObject(*this, std::move(name)));
    GameObject* go = owned.get();
    // The slot must match the index the object gets on the next line; destroyNow() frees it
    // through that index.
    go->slot_ = objects_.size();
    objects_.push_back(std::move(owned));
    if (parent) {
        // A child joins its parent's scene but is not listed in roots_, which holds only objects
        // without a parent.
        go->transform_.parent_ = parent;
        parent->children_.push_back(&go->transform_);
        go->scene_ = parent->gameObject().scene_;
    } else {
        go->scene_ = &scenes_->sceneForNewObjects();
        go->scene_->roots_.push_back(go);
    }
    return go;
}

void Engine::registerBehaviour(Behaviour* b) {
    b->slot_ = behaviours_.size();
    behaviours_.push_back(b);
    // Queued even when inactive; runStarts() keeps putting it back until it can start.
    pendingStart_.push_back(b);
    b->liveMember_ = dynamic_cast<LiveMember*>(b);
    // Added from an onDestroy of its own object: it would wake after everything else heard
    // onDisable and never hear onDestroy itself. It goes with the object unwoken.
    if (b->gameObject().tearingDown_) b->markDestroyed();
    // wake() refuses a behaviour marked destroyed, so one marked just above stays unwoken even if
    // its object is active.
    if (b->gameObject().activeInHierarchy()) wake(*b);
}

void Engine::wake(Behaviour& b) {
    if (b.awoken_ || b.isDestroyed()) return;
    // Set first, so that activating the object again from within awake() cannot run awake() twice.
    b.awoken_ = true;
    if (b.liveMember_) b.liveMember_->enterLive();
    guardedCall(&b, &Behaviour::awake);
    // Everything is checked after awake(), which may have disabled, deactivated or destroyed the
    // behaviour, or toggled the object so that onEnable already ran.
    if (b.enabled_ && !b.enabledCalled_ && !b.isDestroyed() && b.gameObject().activeInHierarchy()) {
        b.enabledCalled_ = true;
        guardedCall(&b, &Behaviour::onEnable);
    }
}

void Engine::propagateActive(GameObject& go, bool nowActive) {
    // By index, because a callback may add components to this object while the loop runs.
    for (size_t i = 0; i < go.components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go.components_[i].get());
        if (!b || b->isDestroyed()) continue;
        if (nowActive) {
            if (!b->awoken_) {
                wake(*b);
            } else if (b->enabled_ && !b->enabledCalled_) {
                b->enabledCalled_ = true;
                guardedCall(b, &Behaviour::onEnable);
            }
        } else {
            // Routines end even if the behaviour is disabled and so has no onDisable to hear.
            routines_.stopOwner(b);
            if (b->enabledCalled_) {
                b->enabledCalled_ = false;
                guardedCall(b, &Behaviour::onDisable);
            }
        }
    }
    auto& kids = go.transform_.children_;
    for (size_t i = 0; i < kids.size(); ++i) {
        GameObject& child = kids[i]->gameObject();
        // A child switched off itself was inactive before and stays so, along with all below it.
        // One being torn down gets its onDisable from destroyNow().
        if (child.activeSelf_ && !child.tearingDown_) propagateActive(child, nowActive);
    }
}

void Engine::markSubtreeDestroyed(GameObject& go) {
    // Only marks: isDestroyed() is true for the whole subtree at once, while the memory stays
    // until destroyNow().
    go.markDestroyed();
    for (auto& c : go.components_) c->markDestroyed();
    for (Transform* c : go.transform_.children_) markSubtreeDestroyed(c->gameObject());
}

void Engine::requestDestroy(GameObject* go, float delay) {
    if (go->isDestroyed()) return;
    if (delay > 0) {
        // Not marked yet, so the object lives on normally until the time comes. At time 5 a delay
        // of 2 makes it due at 7.
        delayedDestroy_.push_back({go, go->lifeToken(), time_.time() + delay});
        return;
    }
    markSubtreeDestroyed(*go);
    // The token tells later whether the object still exists; it may be freed first along with a
    // parent.
    pendingDestroy_.push_back({go, go->lifeToken()});
}

void Engine::requestDestroy(Component* c, float delay) {
    if (c->isDestroyed()) return;
    if (delay > 0) {
        delayedDestroy_.push_back({c, c->lifeToken(), time_.time() + delay});
        return;
    }
    c->markDestroyed();
    pendingDestroy_.push_back({c, c->lifeToken()});
}

void Engine::runDestroys() {
    // Delayed requests go first, so those now due join pendingDestroy_ and are freed in this same
    // pass.
    if (!delayedDestroy_.empty()) {
        const double now = time_.time() + kTimeSlack;
        for (size_t i = 0; i < delayedDestroy_.size(); ++i) {
            DelayedDestroy& d = delayedDestroy_[i];
            // The token is tested before the target is touched, since the pointer may already
            // dangle.
            if (d.token.expired()) {
                d.target = nullptr;
            } else if (now >= d.due) {
                Object* target = d.target;
                d.target = nullptr;
                if (auto* go = dynamic_cast<GameObject*>(target))
                    requestDestroy(go, 0);
                else
                    requestDestroy(static_cast<Component*>(target), 0);
            }
        }
        delayedDestroy_.erase(std::remove_if(delayedDestroy_.begin(), delayedDestroy_.end(),
                                             [](const auto& d) { return !d.target; }),
                              delayedDestroy_.end());
    }
    // onDestroy may destroy more; those go in the same frame.
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
        // Happens, for example, when a child and then its parent were requested, and an earlier
        // entry freed both.
        if (pendingDestroy_[i].token.expired()) continue;
        Object* target = pendingDestroy_[i].target;
        if (auto* go = dynamic_cast<GameObject*>(target))
            destroyNow(go);
        else
            destroyNow(static_cast<Component*>(target));
    }
    pendingDestroy_.clear();
}

void Engine::forget(Behaviour* b) {
    // Must run before the behaviour is freed, as routines, delayed calls and the lists all hold
    // plain pointers to it. A second call for the same behaviour does no harm: its slot no longer
    // holds it.
    routines_.stopOwner(b);
    cancelInvokes(b);
    // Found by its slot, not by a search: a scene unload forgets thousands at once.
    if (b->slot_ < behaviours_.size() && behaviours_[b->slot_] == b)
        behaviours_[b->slot_] = nullptr;
    if (!b->started_)  // only those waiting for start() are in these lists
        for (auto* list : {&pendingStart_, &startBatch_})
            for (auto& slot : *list)
                if (slot == b) slot = nullptr;
    needsCompact_ = true;
}

void Engine::destroyNow(Component* c) {
    GameObject& go = c->gameObject();
    c->markDestroyed();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        routines_.stopOwner(b);
        if (b->enabledCalled_) {
            b->enabledCalled_ = false;
            guardedCall(b, &Behaviour::onDisable);
        }
        // A behaviour that never woke hears neither callback, as onEnable comes only after awake.
        if (b->awoken_) guardedCall(b, &Behaviour::onDestroy);
        if (b->liveMember_) b->liveMember_->leaveLive();
        forget(b);
    }
    // Searched only after the callbacks, which may themselves have added or removed components.
    auto& list = go.components_;
    go.forgetLookups();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            std::unique_ptr<Component> dying = std::move(*it);
            list.erase(it);
            break;  // `dying` frees it here, after the list is consistent again
        }
    if (!inStep_) compact();
}

void Engine::destroyNow(GameObject* go) {
    // Stops a callback of this subtree from starting the same teardown again.
    if (go->tearingDown_) return;
    // A separate list, so callbacks that change the hierarchy do not disturb the loops over it.
    std::vector<GameObject*> subtree;
    collectSubtree(*go, subtree);
    // From here on, propagateActive() skips these objects as children and registerBehaviour()
    // marks new behaviours on them destroyed.
    for (GameObject* g : subtree) g->tearingDown_ = true;
    markSubtreeDestroyed(*go);

    // Everything hears onDisable before anything hears onDestroy.
    for (GameObject* g : subtree)
        for (size_t i = 0; i < g->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get())) {
                routines_.stopOwner(b);
                if (b->enabledCalled_) {
                    b->enabledCalled_ = false;
                    guardedCall(b, &Behaviour::onDisable);
                }
            }
    for (GameObject* g : subtree)
        for (size_t i = 0; i < g->components_.size(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(g->components_[i].get())) {
                if (b->awoken_) guardedCall(b, &Behaviour::onDestroy);
                if (b->liveMember_) b->liveMember_->leaveLive();
                forget(b);
            }

    // Unlinked before anything is freed, so that no parent or scene keeps a pointer to it.
    go->transform_.detachFromParent();
    go->scene_ = nullptr;
    // Children made during onDestroy are in the subtree too: free whatever hangs below now.
    subtree.clear();
    collectSubtree(*go, subtree);
    for (GameObject* g : subtree) {
        // Catches behaviours added during the callbacks, which the loop above may not have
        // reached.
        for (auto& c : g->components_)
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) forget(b);
        // Frees this object alone: objects_ owns each child separately, so the later entries of
        // subtree are still valid.
        if (g->slot_ < objects_.size() && objects_[g->slot_].get() == g) objects_[g->slot_].reset();
    }
    needsCompact_ = true;
    if (!inStep_) compact();
}

void Engine::keepAcrossLoads(GameObject& root) {
    Scene& keep = scenes_->dontDestroyOnLoadScene();
    if (root.scene_ == &keep) return;
    // A child becomes a root here, so it no longer goes with its former parent.
    root.transform_.detachFromParent();
    keep.roots_.push_back(&root);
    root.transform_.assignScene(&keep);
}

void Engine::compact() {
    // Hooks and delayed calls have their own conditions and can be freed even during a step, once
    // none of their kind is running.
    if (hookDepth_ == 0 && hooksRemoved_) {
        for (auto& list : hooks_)
            list.erase(
                std::remove_if(list.begin(), list.end(), [](const auto& h) { return !h->id; }),
                list.end());
        hooksRemoved_ = false;
    }
    if (invokeDepth_ == 0 && invokesCancelled_) {
        invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(),
                                      [](const auto& inv) { return !inv->owner; }),
                       invokes_.end());
        invokesCancelled_ = false;
    }
    // The object lists wait for the end of the step, as its loops hold indices into them.
    if (inStep_ || !needsCompact_) return;
    eraseNulls(behaviours_);
    eraseNulls(pendingStart_);
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    // forget() and destroyNow() find entries by slot. After [A, null, C] shrinks to [A, C], C
    // moves from slot 2 to 1.
    for (size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
    needsCompact_ = false;
}

}  // namespace engine
