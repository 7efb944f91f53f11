// A list of subscribers called in subscription order. Subscribers may subscribe and
// unsubscribe (also themselves) while the event is being raised.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename... Args>
class NetEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint64_t;

    Id subscribe(Handler h) {
        list_.push_back({++m_next, std::make_shared<Handler>(std::move(h))});
        return m_next;
    }
    void unsubscribe(Id id) {
        for (auto& e : list_)
            if (e.id == id) e.id = 0;
        if (raising_ == 0) compact();
    }
    void raise(Args... args) {
        ++raising_;
        struct Done {
            NetEvent* e;
            ~Done() {
                if (--e->raising_ == 0) e->compact();
            }
        } done{this};
        // Subscribers added meanwhile wait for the next raise. The running handler is held by
        // its own reference, so neither a subscribe that moves the list nor an unsubscribe
        // destroys it under its feet.
        size_t n = list_.size();
        for (size_t i = 0; i < n; ++i) {
            if (list_[i].id == 0) continue;
            std::shared_ptr<Handler> h = list_[i].handler;
            (*h)(args...);
        }
    }
    size_t size() const {
        size_t n = 0;
        for (auto& e : list_) n += e.id != 0 ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        Id id;  // 0: unsubscribed, removed once no raise is running
        std::shared_ptr<Handler> handler;
    };
    void compact() {
        std::erase_if(list_, [](const Entry& e) { return e.id == 0; });
    }
    std::vector<Entry> list_;
    Id m_next = 0;
    int raising_ = 0;
};
