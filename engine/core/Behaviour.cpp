/*
 * Passes a component's requests to the engine of its object, which keeps delayed calls and
 * routines under the behaviour as their owner. setEnabled() does its work here: it stores the flag
 * and uses enabledCalled_ to keep onEnable and onDisable strictly alternating.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

namespace engine {

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && !isDestroyed() && gameObject().activeInHierarchy();
}

void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Before awake, or while the object is inactive, only the flag changes; Engine::wake or
    // propagateActive raises onEnable later.
    if (!awoken_ || isDestroyed() || !gameObject().activeInHierarchy()) return;
    Engine& e = gameObject().engine();
    if (enabled && !enabledCalled_) {
        // Set before the call, so that setEnabled(false) inside onEnable is answered by onDisable.
        enabledCalled_ = true;
        e.guardedCall(this, &Behaviour::onEnable);
    } else if (!enabled && enabledCalled_) {
        enabledCalled_ = false;
        e.guardedCall(this, &Behaviour::onDisable);
    }
}

Behaviour::InvokeId Behaviour::invoke(std::function<void()> fn, float seconds) {
    return gameObject().engine().addInvoke(this, std::move(fn), seconds, 0);
}

Behaviour::InvokeId Behaviour::invokeRepeating(std::function<void()> fn, float first, float rate) {
    // Written this way round to refuse NaN too. A rate of 0 would mean a single call to addInvoke.
    if (!(rate > 0)) {
        Log::errorf("invokeRepeating on \"{}\" needs a rate above 0 (got {})", gameObject().name(),
                    rate);
        return 0;
    }
    return gameObject().engine().addInvoke(this, std::move(fn), first, rate);
}

void Behaviour::cancelInvoke() {
    gameObject().engine().cancelInvokes(this);
}
void Behaviour::cancelInvoke(InvokeId id) {
    gameObject().engine().cancelInvoke(id);
}
bool Behaviour::isInvoking() const {
    return gameObject().engine().hasInvokes(this);
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
    // enabled_ is not asked: a disabled behaviour on an active object may start routines.
    if (isDestroyed() || !gameObject().activeInHierarchy()) {
        Log::errorf("Routine not started: \"{}\" is inactive or destroyed", gameObject().name());
        return RoutineHandle();
    }
    return gameObject().engine().routines().start(std::move(routine), this);
}

void Behaviour::stopAllRoutines() {
    gameObject().engine().routines().stopOwner(this);
}

}  // namespace engine
