// Utility: the general routine runner that belongs to no screen and survives scene changes, so
// loaders and timed sequences keep going while panels come and go; and ResultRoutine<T>, which
// runs a routine until it yields a T and keeps that value for the caller.
//
//   auto load = Utility::StartResult<Sprite*>(LoadManager::LoadSprite(path));
//   co_await load.handle();
//   Sprite* s = load.Result();   // raises the loader's error, if it failed
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/routine/Routine.h"

// The empty component the general runner object carries.
class UtilityRunner : public engine::Behaviour {};

template <class T>
class ResultRoutine {
public:
    ResultRoutine() : state_(std::make_shared<State>()) {}

    // The produced value, or T's default when the inner routine ended without one. Raises the
    // inner routine's error instead when it failed.
    const T& Result() const {
        if (state_->e) std::rethrow_exception(state_->e);
        return state_->result;
    }
    std::exception_ptr e() const { return state_->e; }
    bool hasError() const { return static_cast<bool>(state_->e); }
    // What a caller co_awaits; it finishes normally even when the inner routine failed.
    const engine::RoutineHandle& handle() const { return state_->handle; }
    bool IsDone() const { return state_->handle.isDone(); }

    // Wraps `inner` and starts it at once on `runner`.
    static ResultRoutine Start(engine::Behaviour& runner, engine::Routine inner) {
        ResultRoutine r;
        r.state_->handle = runner.startRoutine(drive(std::move(inner), r.state_));
        return r;
    }

private:
    struct State {
        T result{};
        std::exception_ptr e;
        engine::RoutineHandle handle;
    };

    // Waits the inner routine asks for pass through to the scheduler; values it yields are
    // offered here, and the first T ends it.
    static engine::Routine drive(engine::Routine inner, std::shared_ptr<State> state) {
        inner.setYieldHandler([state](const engine::YieldedValue& v) {
            T got{};
            if (!v.tryGet(got)) return false;
            state->result = std::move(got);
            return true;
        });
        try {
            co_await std::move(inner);
        } catch (...) {
            state->e = std::current_exception();
        }
    }

    std::shared_ptr<State> state_;
};

class Utility {
public:
    // Makes the runner object once and keeps it across scene changes; later calls do nothing.
    static void Create();
    // The runner component (made on demand).
    static UtilityRunner& runner();
    static bool hasRunner();

    static engine::RoutineHandle startRoutine(engine::Routine routine);

    template <class T>
    static ResultRoutine<T> StartResult(engine::Routine inner) {
        return ResultRoutine<T>::Start(runner(), std::move(inner));
    }
    // On a given scene object's behaviour: ends with that object.
    template <class T>
    static ResultRoutine<T> StartResult(engine::Behaviour& on, engine::Routine inner) {
        return ResultRoutine<T>::Start(on, std::move(inner));
    }

    // The application's version text, as sent in error reports.
    static std::string version();

    static constexpr const char* kRunnerName = "_Utility";

private:
    static engine::Handle<UtilityRunner> runner_;
};
