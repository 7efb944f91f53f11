// What a step that can fail hands back: its value, or the reason it could not make one. One
// shape for loaders, program steps and servers, so a caller reads every failure the same way
// and passes it up with ENGINE_TRY instead of an out-parameter or a text that is empty on
// success. The reason is a sentence for people (logs, "cats: <reason>"), not a code.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

// The reason a step failed. Converts into any Result, so `return Failure{"..."}` fits every
// function that returns one.
struct Failure {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    static_assert(!std::is_same_v<std::decay_t<T>, Failure>, "a Result holds a value or a Failure");

    template <class U = T>
    requires(std::is_convertible_v<U&&, T> && !std::is_same_v<std::decay_t<U>, Failure> &&
             !std::is_same_v<std::decay_t<U>, Result>) Result(U&& v)
        : state_(std::in_place_index<0>, std::forward<U>(v)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Reading the value of a failed result is a fault of the caller, not of the input.
    T& value() & { return checked(); }
    const T& value() const& { return const_cast<Result*>(this)->checked(); }
    T&& value() && { return std::move(checked()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T valueOr(U&& fallback) const& {
        return ok() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
    }

    // Empty for a success.
    const std::string& error() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).message;
    }

private:
    T& checked() {
        if (!ok())
            throw std::logic_error("value of a failed result: " + std::get<1>(state_).message);
        return std::get<0>(state_);
    }

    std::variant<T, Failure> state_;
};

// A step with nothing to hand back but whether it worked. `return {};` is a success.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : error_(std::move(failure.message)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

using Status = Result<void>;

}  // namespace engine

// Evaluates `expr` (a Result or a Status, also one held in a variable) and returns its failure
// from the enclosing function, which returns a Result of any type; on success it goes on.
#define ENGINE_TRY(expr)                                              \
    do {                                                              \
        if (auto&& engineTryResult_ = (expr); !engineTryResult_.ok()) \
            return ::engine::Failure{engineTryResult_.error()};       \
    } while (false)
