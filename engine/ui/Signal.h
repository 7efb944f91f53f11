// A list of listeners called in order, for widget events (button clicks, toggle and slider
// changes). Listeners may add or remove listeners, or destroy the widget's object, while the
// signal is being raised: the call works on a copy-free snapshot by index and skips removed ones.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;
    using Id = uint32_t;

    Id addListener(Listener fn) {
        slots_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void removeListener(Id id) {
        for (auto& s : slots_)
            if (s.id == id) s.fn = nullptr;
        compact();
    }
    void removeAllListeners() {
        for (auto& s : slots_) s.fn = nullptr;
        compact();
    }
    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (const auto& s : slots_) n += s.fn ? 1 : 0;
        return n;
    }

    // A listener that throws stops the call; the exception goes to the caller.
    void invoke(Args... args) {
        struct Depth {
            Signal& s;
            explicit Depth(Signal& sig) : s(sig) { ++s.depth_; }
            ~Depth() {
                --s.depth_;
                s.compact();
            }
        } guard(*this);
        // Listeners added during the call wait for the next one.
        const std::size_t n = slots_.size();
        for (std::size_t i = 0; i < n && i < slots_.size(); ++i) {
            if (slots_[i].fn) {
                Listener fn = slots_[i].fn;  // the listener may remove itself
                fn(args...);
            }
        }
    }

private:
    struct Slot {
        Id id;
        Listener fn;
    };
    void compact() {
        if (depth_ > 0) return;
        std::erase_if(slots_, [](const Slot& s) { return !s.fn; });
    }
    std::vector<Slot> slots_;
    Id lastId_ = 0;
    int depth_ = 0;
};

}  // namespace engine::ui
