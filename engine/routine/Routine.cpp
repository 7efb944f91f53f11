/*
 * Runs coroutines in steps on the caller's thread, driven by a frame clock. start() registers a
 * routine and runs it to its first suspension; the awaiters note in its entry what it waits for,
 * and each tick() resumes the entries whose wait is over. An ended or stopped routine is only
 * marked dead at first. ticking_ counts the loops and resumes under way, and sweep() drops dead
 * entries only when it is back at zero, so entries_ can grow but not shrink while routine code
 * runs. Handles share a small state object that outlives the entry.
 */
#include "engine/routine/Routine.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

constexpr double kTimeSlack = 1e-6;  // sums of float frame times land a hair short

}  // namespace

// ---- handles ------------------------------------------------------------------------------------

bool RoutineHandle::isDone() const {
    // A handle without a state counts as done, so waiting on an empty handle does not hang.
    return !state_ || state_->done;
}
bool RoutineHandle::failed() const {
    return state_ && state_->failed;
}
std::exception_ptr RoutineHandle::error() const {
    return state_ ? state_->error : nullptr;
}

void RoutineHandle::stop() const {
    // The entry pointer is cleared when the entry goes away, so stopping a routine that is long
    // gone does nothing.
    if (state_ && state_->entry && state_->scheduler) state_->scheduler->stop(*state_->entry);
}

std::shared_ptr<const AsyncOperation> RoutineHandle::asOperation() const {
    // The shared state doubles as the operation, which lets one routine wait for another through
    // its handle.
    return state_;
}

void Routine::setYieldHandler(std::function<bool(const YieldedValue&)> handler) {
    if (h_) h_.promise().yieldHandler = std::move(handler);
}

// ---- awaiters -----------------------------------------------------------------------------------

void detail::RoutineEntry::suspendOn(WaitKind kind) {
    wait = kind;
    // ready() asks for a later frame than this one: a routine that suspends in frame 10 resumes in
    // frame 11 at the earliest, even with a zero wait or a second tick() in frame 10.
    frame = scheduler->time().frameCount();
}

void Routine::promise_type::WaitAwaiter::await_suspend(Handle h) {
    detail::RoutineEntry* e = h.promise().entry;
    if (!e) return;  // not under a scheduler: nobody will resume it
    e->suspendOn(kind);
    // Plain pointers are enough: the awaiter they come from lives in the suspended frame until the
    // routine resumes.
    e->predicate = predicate;
    e->operation = operation;
    const Time& t = e->scheduler->time();
    const double wait = seconds > 0 ? seconds : 0;  // a NaN would never be reached
    // Fixed once as a point in time: a wait of 0.5 begun at 12.0 ends at 12.5. The two kinds
    // differ only in the clock, and ready() must read the same one.
    if (kind == detail::WaitKind::Scaled) e->until = t.time() + wait;
    if (kind == detail::WaitKind::Realtime) e->until = t.realtimeSinceStartup() + wait;
}

Routine::promise_type::WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& h) {
    auto op = std::const_pointer_cast<AsyncOperation>(h.asOperation());
    // Read before `op` is moved from. The awaiter keeps the shared pointer as well, so the
    // operation lives as long as the wait.
    const AsyncOperation* raw = op.get();
    return {detail::WaitKind::Operation, 0, nullptr, raw, std::move(op)};
}

// Returns the coroutine to run next. A handler that answers true ends the yielding routine at this
// point: a nested one hands control to the routine awaiting it, an outermost one is flagged for
// afterResume() to finish. Without a handler, or when it answers false, the yield waits for the
// next frame.
std::coroutine_handle<> Routine::promise_type::YieldAwaiter::await_suspend(Handle h) {
    auto& p = h.promise();
    detail::RoutineEntry* e = p.entry;
    if (p.yieldHandler && p.yieldHandler(value)) {
        if (p.continuation) {
            // Back in the awaiting routine, which frees this frame when its co_await ends.
            if (e) e->leaf = p.continuation;
            return p.continuation;
        }
        if (e) e->endedByYield = true;
        return std::noop_coroutine();
    }
    if (e) e->suspendOn(detail::WaitKind::NextFrame);
    return std::noop_coroutine();
}

// ---- scheduler ----------------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler(const Time& time) : time_(time) {}

RoutineScheduler::~RoutineScheduler() {
    // By index: a frame's destructors may still start routines here.
    for (size_t i = 0; i < entries_.size(); ++i) {
        detail::RoutineEntry& e = *entries_[i];
        e.state->done = true;
        // Cleared before the frame is destroyed, so a stop() through this handle, from the frame's
        // own destructors or after the scheduler is gone, has no effect.
        e.state->entry = nullptr;
        e.routine = Routine();
    }
}

RoutineHandle RoutineScheduler::start(Routine routine, const void* owner) {
    auto state = std::make_shared<detail::RoutineState>();
    // A routine without a frame is never registered; its handle reports done and not failed.
    if (!routine.valid()) {
        state->done = true;
        return RoutineHandle(state);
    }
    auto owned = std::make_unique<detail::RoutineEntry>();
    detail::RoutineEntry& e = *owned;
    // The handle is taken before `routine` is moved from. At the start the innermost frame is the
    // routine's own.
    e.leaf = routine.h_;
    routine.h_.promise().entry = &e;
    e.routine = std::move(routine);
    e.owner = owner;
    e.state = state;
    e.scheduler = this;
    state->entry = &e;
    state->scheduler = this;
    // Listed before its first step, since that step may itself call stopAll() or stopOwner(). The
    // entry has its own allocation, so `e` holds even when nested starts make the vector grow.
    entries_.push_back(std::move(owned));
    resume(e);
    return RoutineHandle(state);
}

void RoutineScheduler::resume(detail::RoutineEntry& e) {
    e.wait = detail::WaitKind::None;
    e.running = true;
    ++ticking_;  // keeps the entry in place while its code runs
    // Resumes the innermost routine, not the outermost one, so a chain of nested awaits goes on
    // where it stopped.
    e.leaf.resume();
    --ticking_;
    e.running = false;
    afterResume(e);
}

void RoutineScheduler::afterResume(detail::RoutineEntry& e) {
    if (e.dead) {
        e.routine = Routine();  // stopped while it ran
        return;
    }
    if (e.endedByYield) {
        // Tested before done(): a routine ended by its yield is still suspended there, so its
        // frame would never report done.
        finish(e, nullptr);
        return;
    }
    Routine::Handle root = e.routine.h_;
    // Only the outermost frame decides. If it is not done, the entry stays and waits for a later
    // tick().
    if (root.done()) finish(e, root.promise().exception);
}

void RoutineScheduler::finish(detail::RoutineEntry& e, std::exception_ptr error) {
    if (error) {
        Log::exception(error);
        e.state->failed = true;
        e.state->error = error;
    }
    // The state is final before the frame is destroyed, so destructors that look at the handle
    // already see it done.
    e.state->done = true;
    e.dead = true;
    e.routine = Routine();
}

void RoutineScheduler::stop(detail::RoutineEntry& e) {
    if (e.dead) return;
    e.dead = true;
    e.state->done = true;
    // A running coroutine must not destroy its own frame, so one that stops itself is only marked
    // and afterResume() frees it.
    if (!e.running) e.routine = Routine();
    // May delete `e`, so nothing may use it after this line.
    if (!ticking_) sweep();
}

void RoutineScheduler::stopOwner(const void* owner) {
    if (!owner) return;
    ++ticking_;  // stopping can run destructors that start or stop others
    // The size is read anew on each pass, so routines that destructors start for the same owner
    // are appended and stopped too.
    for (size_t i = 0; i < entries_.size(); ++i) {
        detail::RoutineEntry& e = *entries_[i];
        if (e.owner == owner) stop(e);
    }
    --ticking_;
    if (!ticking_) sweep();
}

void RoutineScheduler::stopAll() {
    ++ticking_;
    for (size_t i = 0; i < entries_.size(); ++i) stop(*entries_[i]);
    --ticking_;
    if (!ticking_) sweep();
}

bool RoutineScheduler::ready(detail::RoutineEntry& e) {
    // Checked before the wait itself, so a predicate is not called in the frame that set it.
    if (time_.frameCount() <= e.frame) return false;
    switch (e.wait) {
        case detail::WaitKind::None:
        case detail::WaitKind::NextFrame:
            return true;
        case detail::WaitKind::Scaled:
            // With an end of 12.5, a clock at 12.4999995 already passes, where a bare comparison
            // would cost one more frame.
            return time_.time() + kTimeSlack >= e.until;
        case detail::WaitKind::Realtime:
            return time_.realtimeSinceStartup() + kTimeSlack >= e.until;
        case detail::WaitKind::Predicate:
            // An empty predicate counts as met.
            return !*e.predicate || (*e.predicate)();
        case detail::WaitKind::Operation:
            return e.operation->isDone();
    }
    return true;
}

void RoutineScheduler::tick() {
    ++ticking_;
    const size_t n = entries_.size();  // routines started now already ran their first step
    for (size_t i = 0; i < n; ++i) {
        detail::RoutineEntry& e = *entries_[i];
        if (e.dead) continue;
        bool go = false;
        // Covers the wait condition only; an exception from the routine's body is kept in its
        // promise and read in afterResume().
        try {
            go = ready(e);
        } catch (...) {
            finish(e, std::current_exception());  // a throwing wait condition ends its routine
            continue;
        }
        if (go) resume(e);
    }
    --ticking_;
    if (!ticking_) sweep();
}

// Callers must have ticking_ at zero, since erasing here would shift the entries under a running
// loop.
void RoutineScheduler::sweep() {
    if (std::none_of(entries_.begin(), entries_.end(), [](const auto& e) { return e->dead; }))
        return;
    auto gone = [](const auto& e) { return e->dead && !e->running; };
    for (auto& e : entries_)
        if (gone(e)) {
            e->routine = Routine();
            // Handles may live on, so their link is cut before the entry is freed.
            e->state->entry = nullptr;
        }
    // Keeps the order of the rest, so routines go on being resumed in the order they were started.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), gone), entries_.end());
}

// Dead entries awaiting a sweep are left out, so the count is right in the middle of a tick as
// well.
size_t RoutineScheduler::runningCount() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; }));
}

}  // namespace engine
