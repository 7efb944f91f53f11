// Panel timers: whole-second countdowns shown on panels and timed events of the idle game, all
// keyed by a 64-bit id and ticked once per frame by GameManager.
//
// Every callback names the component it acts for (its target). Its owner is that component when
// it is a BasePanel, else the nearest BasePanel on the component's object or above it. Callbacks
// run only while the owner's object is alive, so a destroyed view simply stops hearing from its
// timers while they go on counting; a rebuilt view attaches to the same id again.
//
// Countdowns and event timers have separate id spaces. The global timers' small negative ids
// (GameConfigData's -1 to -14; anything down to kLowestGlobalId) live for good. A timer of a view
// (any other id: record ids are random 64-bit numbers of either sign) is dropped once its owner
// is gone and it has nothing left to tell: an event timer at once, a countdown after its zero
// reached a live owner. Without that every cat ever shown would leave a timer behind, walked
// every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {
class Component;
}
class BasePanel;

namespace MyTimer {

using CountdownFn = std::function<void(int64_t secondsLeft, int64_t id)>;
using EventFn = std::function<void()>;

// A callback together with the component it belongs to; a null target means "no owner".
template <class Fn>
struct Bound {
    engine::Component* target = nullptr;
    Fn fn;

    Bound() = default;
    Bound(std::nullptr_t) {}
    Bound(engine::Component* t, Fn f) : target(t), fn(std::move(f)) {}
    explicit operator bool() const { return static_cast<bool>(fn); }
};
using CountdownCallback = Bound<CountdownFn>;
using EventCallback = Bound<EventFn>;

struct Timer {
    int64_t id = 0;
    int64_t curTime = 0;
    CountdownCallback cb;
    engine::Handle<BasePanel> ui;
    bool changed = false;
};

struct TimerEvent {
    int64_t id = 0;
    float duration = 0;
    float curTime = 0;
    EventCallback cb;
    engine::Handle<BasePanel> ui;
    bool pause = false;
    bool isRepeat = false;
};

class TimerManager {
public:
    static constexpr int64_t kLowestGlobalId = -1000;
    static constexpr bool isGlobalId(int64_t id) { return id < 0 && id >= kLowestGlobalId; }

    static constexpr const char* kNoOwnerNew =
        "SetTimer只支持UIBaseForm 或者 父节点是UIBaseForm ！";
    static constexpr const char* kNoOwnerExisting =
        "SetTimer只支持BasePanel 或者 父节点是UIBaseForm ！";
    static constexpr const char* kNoOwnerEvent =
        "RegisterEventTimer只支持BasePanel 或者 父节点是BasePanel ！";

    // Sets countdown `id` to `current` seconds (creating it), attaches `cb` unless it is empty,
    // and reports at once.
    void SetTimer(int64_t id, int64_t current, CountdownCallback cb);
    // Attaches a callback to an existing countdown; an empty one detaches callback and owner.
    void SetTimer(int64_t id, CountdownCallback cb);
    void SetEventTimer(int64_t id, float duration, EventCallback cb, bool isRepeat);
    // True when no event timer with this id is kept (never set, or dropped with its owner).
    bool IsRefreshEventTimer(int64_t id) const;

    // Advances both kinds by the real (unscaled) time of the last engine frame.
    void tick();
    void tick(float realDelta);

    // The panel that owns callbacks of `target`, or null.
    static BasePanel* findOwner(engine::Component* target);

    const Timer* countdown(int64_t id) const;
    const TimerEvent* eventTimer(int64_t id) const;
    size_t countdownCount() const { return listUITimer.size(); }
    size_t eventTimerCount() const { return listEventTimer.size(); }
    float reduceTime() const { return m_ReduceTime; }

private:
    void report(Timer& t);
    void prune();
    // Attaches cb to t; returns false (and logs `refusal`) when cb has no owner.
    bool attach(Timer& t, CountdownCallback cb, const char* refusal);

    // Lists keep creation order for the walk; maps give the lookup. Elements are boxed so the
    // map's pointers stay valid while the lists grow.
    std::vector<std::unique_ptr<Timer>> listUITimer;
    std::unordered_map<int64_t, Timer*> allUITimer;
    std::vector<std::unique_ptr<TimerEvent>> listEventTimer;
    std::unordered_map<int64_t, TimerEvent*> allEventTimer;
    float m_ReduceTime = 1.0f;
};

}  // namespace MyTimer
