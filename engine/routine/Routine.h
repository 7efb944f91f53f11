// Resumable routines as C++20 coroutines. A function returning Routine may co_await:
//   NextFrame{}                   resume on the next frame
//   WaitForSeconds{s}             s seconds of scaled time (a time scale of 0 holds it; a
//                                 negative or NaN s is a one-frame wait)
//   WaitForSecondsRealtime{s}     s seconds of the process clock
//   WaitUntil{pred}               until pred() is true (no wait when it already is)
//   an AsyncOperation             until isDone() (no wait when it already is)
//   another Routine               runs it in place; its exception comes out of the co_await
//   a RoutineHandle               until that separately started routine has finished
// and may co_yield any value, which the routine's yield handler sees (values nobody takes count
// as a one-frame wait); a yielded wait of the first four kinds is simply that wait. Routines are
// lazy: the scheduler runs one at once up to its first wait. An exception that leaves a started
// routine is logged as an exception and ends that routine.
//
// Sections: waits, routines and the scheduler, promise and awaiters, YieldedValue.
#pragma once

#include <any>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Time;
class RoutineScheduler;

// Something that finishes later: an asset load, a web request. Polled once per frame.
// ---- waits --------------------------------------------------------------------------------------

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

struct NextFrame {};
struct WaitForSeconds {
    float seconds = 0;
};
struct WaitForSecondsRealtime {
    float seconds = 0;
};
struct WaitUntil {
    std::function<bool()> predicate;
};

// A value passed out of a routine with co_yield. tryGet<T> accepts the exact type and, for raw
// and shared pointers, any pointer to a class derived from T. Null pointers are never a T.
class YieldedValue {
public:
    template <class V>
    static YieldedValue of(V&& value);

    template <class T>
    bool tryGet(T& out) const;
    bool hasValue() const { return value_.has_value(); }

private:
    template <class>
    struct SharedPointee {
        using type = void;
    };
    template <class U>
    struct SharedPointee<std::shared_ptr<U>> {
        using type = U;
    };

    std::any value_;
    // Throws the held raw pointer so that a handler can match it against a base class.
    void (*throwPointer_)(const std::any&) = nullptr;
    std::shared_ptr<const void> sharedOwner_;
};

// ---- routines and the scheduler -----------------------------------------------------------------

namespace detail {
struct RoutineEntry;
struct RoutineState;
}  // namespace detail

class RoutineHandle {
public:
    RoutineHandle() = default;
    // An empty handle counts as finished.
    bool isDone() const;
    // Ended by an exception.
    bool failed() const;
    std::exception_ptr error() const;
    void stop() const;
    bool valid() const { return state_ != nullptr; }
    // For waiting on it like on any other operation.
    std::shared_ptr<const AsyncOperation> asOperation() const;

private:
    friend class RoutineScheduler;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    std::shared_ptr<detail::RoutineState> state_;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    // Offered every co_yield value of this routine (not of routines it awaits). Returning true
    // ends the routine at that yield.
    void setYieldHandler(std::function<bool(const YieldedValue&)> handler);

private:
    friend class RoutineScheduler;
    explicit Routine(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Runs routines; owned by the Engine, ticked once per frame.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // `owner` is an opaque key for stopOwner (a Behaviour).
    RoutineHandle start(Routine routine, const void* owner = nullptr);
    void stopOwner(const void* owner);
    void stopAll();
    void tick();
    size_t runningCount() const;
    const Time& time() const { return time_; }

private:
    friend struct detail::RoutineEntry;
    friend class RoutineHandle;

    void resume(detail::RoutineEntry& e);
    void afterResume(detail::RoutineEntry& e);
    void finish(detail::RoutineEntry& e, std::exception_ptr error);
    void stop(detail::RoutineEntry& e);
    bool ready(detail::RoutineEntry& e);
    void sweep();

    const Time& time_;
    std::vector<std::unique_ptr<detail::RoutineEntry>> entries_;
    int ticking_ = 0;
};

// ---- promise and awaiters -----------------------------------------------------------------------

namespace detail {

enum class WaitKind { None, NextFrame, Scaled, Realtime, Predicate, Operation };

struct RoutineState final : AsyncOperation {
    bool done = false;
    bool failed = false;
    std::exception_ptr error;
    RoutineEntry* entry = nullptr;
    RoutineScheduler* scheduler = nullptr;
    bool isDone() const override { return done; }
};

struct RoutineEntry {
    Routine routine;  // the root frame, which owns the frames it awaits
    std::coroutine_handle<Routine::promise_type> leaf;
    const void* owner = nullptr;
    std::shared_ptr<RoutineState> state;
    RoutineScheduler* scheduler = nullptr;
    WaitKind wait = WaitKind::None;
    uint64_t frame = 0;  // frame of the suspension; resumes only on a later one
    double until = 0;
    const std::function<bool()>* predicate = nullptr;
    const AsyncOperation* operation = nullptr;
    bool running = false;
    bool dead = false;
    bool endedByYield = false;

    void suspendOn(WaitKind kind);
};

}  // namespace detail

struct Routine::promise_type {
    detail::RoutineEntry* entry = nullptr;
    std::coroutine_handle<promise_type> continuation;
    std::exception_ptr exception;
    std::function<bool(const YieldedValue&)> yieldHandler;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept {
            auto& p = h.promise();
            if (p.continuation) {
                if (p.entry) p.entry->leaf = p.continuation;
                return p.continuation;
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }

    // A plain wait recorded on the entry; the scheduler decides when to resume.
    struct WaitAwaiter {
        detail::WaitKind kind;
        double seconds = 0;
        const std::function<bool()>* predicate = nullptr;
        const AsyncOperation* operation = nullptr;
        std::shared_ptr<AsyncOperation> keepAlive;

        bool await_ready() const {
            if (kind == detail::WaitKind::Predicate) return !*predicate || (*predicate)();
            if (kind == detail::WaitKind::Operation) return !operation || operation->isDone();
            return false;
        }
        void await_suspend(Handle h);
        void await_resume() const noexcept {}
    };
    struct ChildAwaiter {
        Routine child;
        bool await_ready() const noexcept { return !child.valid(); }
        std::coroutine_handle<> await_suspend(Handle parent) {
            auto& cp = child.h_.promise();
            cp.entry = parent.promise().entry;
            cp.continuation = parent;
            if (cp.entry) cp.entry->leaf = child.h_;
            return child.h_;
        }
        void await_resume() {
            if (child.valid() && child.h_.promise().exception)
                std::rethrow_exception(child.h_.promise().exception);
        }
    };
    struct YieldAwaiter {
        YieldedValue value;
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h);
        void await_resume() const noexcept {}
    };

    WaitAwaiter await_transform(NextFrame) { return {detail::WaitKind::NextFrame}; }
    WaitAwaiter await_transform(WaitForSeconds w) { return {detail::WaitKind::Scaled, w.seconds}; }
    WaitAwaiter await_transform(WaitForSecondsRealtime w) {
        return {detail::WaitKind::Realtime, w.seconds};
    }
    WaitAwaiter await_transform(const WaitUntil& w) {
        return {detail::WaitKind::Predicate, 0, &w.predicate};
    }
    WaitAwaiter await_transform(const AsyncOperation& op) {
        return {detail::WaitKind::Operation, 0, nullptr, &op};
    }
    template <class T, class = std::enable_if_t<std::is_base_of_v<AsyncOperation, T>>>
    WaitAwaiter await_transform(std::shared_ptr<T> op) {
        const AsyncOperation* raw = op.get();
        return {detail::WaitKind::Operation, 0, nullptr, raw, std::move(op)};
    }
    WaitAwaiter await_transform(const RoutineHandle& h);
    ChildAwaiter await_transform(Routine&& child) { return {std::move(child)}; }

    // A yielded wait is that wait, as if awaited; any other value goes to the yield handler.
    template <class V>
    auto yield_value(V&& v) {
        using D = std::decay_t<V>;
        if constexpr (std::is_same_v<D, NextFrame> || std::is_same_v<D, WaitForSeconds> ||
                      std::is_same_v<D, WaitForSecondsRealtime> || std::is_same_v<D, WaitUntil>)
            return await_transform(std::forward<V>(v));
        else
            return YieldAwaiter{YieldedValue::of(std::forward<V>(v))};
    }
};

// ---- YieldedValue -------------------------------------------------------------------------------

template <class V>
YieldedValue YieldedValue::of(V&& value) {
    using D = std::decay_t<V>;
    YieldedValue y;
    if constexpr (std::is_pointer_v<D>) {
        y.throwPointer_ = [](const std::any& a) { throw std::any_cast<D>(a); };
    } else if constexpr (!std::is_void_v<typename SharedPointee<D>::type>) {
        y.throwPointer_ = [](const std::any& a) { throw std::any_cast<const D&>(a).get(); };
        y.sharedOwner_ = value;
    }
    y.value_ = std::forward<V>(value);
    return y;
}

template <class T>
bool YieldedValue::tryGet(T& out) const {
    if (const T* exact = std::any_cast<T>(&value_)) {
        if constexpr (std::is_pointer_v<T>) {
            if (!*exact) return false;
        } else if constexpr (!std::is_void_v<typename SharedPointee<T>::type>) {
            if (!*exact) return false;
        }
        out = *exact;
        return true;
    }
    if constexpr (std::is_pointer_v<T>) {
        using U = std::remove_pointer_t<T>;
        if (throwPointer_ && std::is_class_v<U>) {
            try {
                throwPointer_(value_);
            } catch (U* p) {
                if (!p) return false;
                out = p;
                return true;
            } catch (...) {
            }
        }
    } else if constexpr (!std::is_void_v<typename SharedPointee<T>::type>) {
        using U = typename SharedPointee<T>::type;
        if (throwPointer_ && sharedOwner_) {
            try {
                throwPointer_(value_);
            } catch (U* p) {
                if (!p) return false;
                out = std::shared_ptr<U>(std::const_pointer_cast<void>(sharedOwner_), p);
                return true;
            } catch (...) {
            }
        }
    }
    return false;
}

}  // namespace engine
