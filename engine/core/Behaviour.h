// A component with a life cycle driven by the frame loop:
//   awake      once, when it is first active in the hierarchy (at addComponent if already active)
//   onEnable   after awake, and whenever it becomes active and enabled again
//   start      once, before its first update
//   update / lateUpdate   each frame while active and enabled
//   onDisable  when it stops being active and enabled (also before onDestroy)
//   onDestroy  when it is destroyed, if it ever woke
//   onApplicationPause / onApplicationQuit  when the platform reports them
// Routines started on a behaviour end when its object is deactivated or destroyed; delayed calls
// end when it is destroyed.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace engine {

class LiveMember;

class Behaviour : public Component {
public:
    using InvokeId = uint64_t;

    Behaviour() = default;
    ~Behaviour() override = default;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Delayed calls in scaled time. invokeRepeating calls first after `first` seconds, then every
    // `rate` seconds (catching up when one frame spans several periods).
    InvokeId invoke(std::function<void()> fn, float seconds);
    InvokeId invokeRepeating(std::function<void()> fn, float first, float rate);
    void cancelInvoke();
    void cancelInvoke(InvokeId id);
    bool isInvoking() const;

    // Runs the routine at once up to its first wait. Refused (logged, returns a finished handle)
    // while the object is inactive.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle) { handle.stop(); }
    void stopAllRoutines();

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    // Application events, sent by Engine::applicationPaused / applicationQuit to every
    // behaviour that is active and enabled.
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationQuit() {}

private:
    friend class Engine;
    friend class GameObject;

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;        // onEnable ran without a matching onDisable
    size_t slot_ = 0;                   // index in the engine's behaviour list
    LiveMember* liveMember_ = nullptr;  // set when it takes part in a LiveBehaviour
};

}  // namespace engine
