/*
 * Keeps countdowns and event timers, each kind in a list that owns the timers and a map that finds
 * them by id. The SetTimer and SetEventTimer calls create or update entries, and tick advances
 * them and calls back through guarded while the owning panel is alive. Countdowns all step on one
 * shared one-second clock, while event timers each subtract the frame's time. prune ends each tick
 * and must remove a timer from both the list and the map.
 */
#include "src/ui/TimerManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "src/ui/BasePanel.h"

namespace MyTimer {

namespace {

// An inactive panel still counts as alive; just a lost handle or a destroyed object ends it.
bool ownerAlive(const engine::Handle<BasePanel>& ui) {
    BasePanel* panel = ui.get();
    return panel && !panel->gameObject().isDestroyed();
}

// A view's fault must not stop the other timers of the frame.
template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log::exception(e.what());
    }
}

}  // namespace

BasePanel* TimerManager::findOwner(engine::Component* target) {
    if (!target) return nullptr;
    if (auto* panel = dynamic_cast<BasePanel*>(target)) return panel;
    return target->gameObject().getComponentInParent<BasePanel>();
}

const Timer* TimerManager::countdown(int64_t id) const {
    auto it = allUITimer.find(id);
    return it == allUITimer.end() ? nullptr : it->second;
}

const TimerEvent* TimerManager::eventTimer(int64_t id) const {
    auto it = allEventTimer.find(id);
    return it == allEventTimer.end() ? nullptr : it->second;
}

bool TimerManager::attach(Timer& t, CountdownCallback cb, const char* refusal) {
    // The same target keeps the owner found earlier, which saves the search up the hierarchy when
    // a panel sets its timer again.
    if (t.cb && t.cb.target == cb.target) {
        t.cb = std::move(cb);
        return true;
    }
    BasePanel* owner = findOwner(cb.target);
    if (!owner) {
        engine::Log::error(refusal);
        return false;
    }
    t.cb = std::move(cb);
    t.ui = engine::Handle<BasePanel>(owner);
    return true;
}

void TimerManager::SetTimer(int64_t id, int64_t current, CountdownCallback cb) {
    Timer* t = nullptr;
    if (auto it = allUITimer.find(id); it != allUITimer.end()) {
        t = it->second;
        t->curTime = current;
        // A refused callback leaves the old one attached; the new time is already stored, but
        // nothing is reported now.
        if (cb && !attach(*t, std::move(cb), kNoOwnerExisting)) return;
    } else {
        BasePanel* owner = nullptr;
        if (cb) {
            owner = findOwner(cb.target);
            if (!owner) {
                engine::Log::error(kNoOwnerNew);
                return;
            }
        }
        // Without a callback the countdown is still created, ownerless, and runs silently until a
        // view attaches to it.
        auto fresh = std::make_unique<Timer>();
        fresh->id = id;
        fresh->curTime = current;
        fresh->cb = std::move(cb);
        if (owner) fresh->ui = engine::Handle<BasePanel>(owner);
        t = fresh.get();
        allUITimer[id] = t;
        listUITimer.push_back(std::move(fresh));
    }
    // Arms the single report of zero. A countdown set to 2 reports 2 at once, then 1, then 0, and
    // is silent after that.
    t->changed = true;
    report(*t);
}

void TimerManager::SetTimer(int64_t id, CountdownCallback cb) {
    auto it = allUITimer.find(id);
    if (it == allUITimer.end()) return;
    Timer& t = *it->second;
    // Armed again so that a view attaching to a countdown already at zero is told so at once.
    t.changed = true;
    if (!cb) {
        t.cb = {};
        t.ui = {};
        return;
    }
    if (!attach(t, std::move(cb), kNoOwnerNew)) return;
    report(t);
}

void TimerManager::SetEventTimer(int64_t id, float duration, EventCallback cb, bool isRepeat) {
    if (!cb) return;
    BasePanel* owner = findOwner(cb.target);
    if (!owner) {
        engine::Log::error(kNoOwnerEvent);
        return;
    }
    TimerEvent* e = nullptr;
    if (auto it = allEventTimer.find(id); it != allEventTimer.end()) {
        e = it->second;
    } else {
        auto fresh = std::make_unique<TimerEvent>();
        fresh->id = id;
        e = fresh.get();
        allEventTimer[id] = e;
        listEventTimer.push_back(std::move(fresh));
    }
    e->duration = duration;
    // Setting an existing id starts its full duration over and replaces callback and owner; no
    // second timer is made.
    e->curTime = duration;
    e->cb = std::move(cb);
    e->ui = engine::Handle<BasePanel>(owner);
    e->isRepeat = isRepeat;
}

bool TimerManager::IsRefreshEventTimer(int64_t id) const {
    return allEventTimer.find(id) == allEventTimer.end();
}

void TimerManager::report(Timer& t) {
    // With no live owner the changed flag is left set, so a zero reached meanwhile waits for the
    // next view.
    if (!t.cb || !ownerAlive(t.ui)) return;
    // Copy: the callback may replace or detach itself (SetTimer on this very id) while it runs.
    const CountdownFn fn = t.cb.fn;
    const int64_t id = t.id;
    if (t.curTime != 0) {
        const int64_t left = t.curTime;
        guarded([&] { fn(left, id); });
    } else if (t.changed) {
        // Cleared before the call, since the callback may set this id again and arm the flag for
        // the new run.
        t.changed = false;
        guarded([&] { fn(0, id); });
    }
}

void TimerManager::tick() {
    tick(engine::Engine::instance().time().unscaledDeltaTime());
}

void TimerManager::tick(float realDelta) {
    // Timers created by a callback during this walk start counting on the next frame.
    if (!listUITimer.empty()) {
        m_ReduceTime -= realDelta;
        // The clock is shared, so a countdown set 0.4 s before the step loses its first second
        // after 0.4 s.
        if (m_ReduceTime <= 0) {
            // The size is fixed beforehand and the walk goes by index, because a callback may add
            // timers and make the list reallocate.
            const size_t n = listUITimer.size();
            for (size_t i = 0; i < n; ++i) {
                Timer& t = *listUITimer[i];
                if (t.curTime > 0) --t.curTime;
                report(t);
            }
            m_ReduceTime = 1.0f;
        }
    }
    const size_t n = listEventTimer.size();
    for (size_t i = 0; i < n; ++i) {
        TimerEvent& e = *listEventTimer[i];
        if (!e.pause) e.curTime -= realDelta;
        if (e.curTime <= 0) {
            // Refilled before the callback, so that a new duration set inside it is not
            // overwritten.
            if (e.isRepeat) e.curTime = e.duration;
            if (ownerAlive(e.ui) && !e.pause) {
                // Copy: the callback may set this very timer again.
                EventFn fn = e.cb.fn;
                guarded(fn);
            }
            // A finished one-shot stays in the list, paused, so it does not fire again on the next
            // tick.
            if (!e.isRepeat) e.pause = true;
        } else {
            // A one-shot that was set again has time left but is still paused; this tick frees it
            // and it counts from the next one.
            e.pause = false;
        }
    }
    // Removal waits until both walks are over, as erasing during them would shift the indices.
    prune();
}

void TimerManager::prune() {
    // Global timers keep their fixed ids for the life of the manager.
    std::erase_if(listEventTimer, [this](const std::unique_ptr<TimerEvent>& e) {
        if (isGlobalId(e->id) || ownerAlive(e->ui)) return false;
        allEventTimer.erase(e->id);
        return true;
    });
    // A countdown whose zero never reached a live owner stays: a rebuilt view attaches to it
    // and opens its box then.
    std::erase_if(listUITimer, [this](const std::unique_ptr<Timer>& t) {
        // A countdown goes when it is not global, stands at zero, has reported that zero, and had
        // an owner that is now gone. One that has no owner set is kept.
        if (isGlobalId(t->id) || t->curTime != 0 || t->changed || !t->ui.rawUnchecked() ||
            ownerAlive(t->ui))
            return false;
        allUITimer.erase(t->id);
        return true;
    });
}

}  // namespace MyTimer
