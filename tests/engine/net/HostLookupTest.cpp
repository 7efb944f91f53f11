// Tests of engine/net/HostLookup.h: answers come by polling, never by waiting.
#include "engine/net/HostLookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using engine::net::HostLookup;

bool WaitDone(const HostLookup& l) {
    for (int i = 0; i < 3000 && !l.done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return l.done();
}

// A resolver that holds every lookup until the test opens the gate. Its state is shared with
// the resolver thread, which may still be inside a call when the test ends.
struct Gate {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    Gate() {
        HostLookup::setResolver([s = state](const std::string& host, int port) {
            std::unique_lock<std::mutex> lock(s->m);
            s->cv.wait_for(lock, std::chrono::seconds(10), [&] { return s->open; });
            if (host == "unknown.test") return std::optional<engine::net::Endpoint>();
            return engine::net::resolveHost("127.0.0.1", port);
        });
    }
    ~Gate() {
        release();
        HostLookup::setResolver(nullptr);
    }
    void release() {
        std::lock_guard<std::mutex> lock(state->m);
        state->open = true;
        state->cv.notify_all();
    }
};

TEST(HostLookupTest, AddressTextsAndBadInputAnswerAtOnce) {
    auto v4 = HostLookup::start("127.0.0.1", 7001);
    ASSERT_TRUE(v4->done());
    ASSERT_TRUE(v4->result());
    EXPECT_EQ(v4->result()->text(), "127.0.0.1:7001");
    auto v6 = HostLookup::start("::1", 80);
    ASSERT_TRUE(v6->done());
    EXPECT_TRUE(v6->result());
    for (auto [host, port] :
         {std::pair<std::string, int>{"", 7001}, {"localhost", 0}, {"localhost", 65536}}) {
        auto bad = HostLookup::start(host, port);
        EXPECT_TRUE(bad->done());
        EXPECT_FALSE(bad->result());
    }
}

TEST(HostLookupTest, NamesAreAnsweredOffTheCallingThread) {
    Gate gate;
    auto known = HostLookup::start("game.test", 7001);
    auto unknown = HostLookup::start("unknown.test", 7001);
    // Held by the resolver: polling reports "not yet" and returns.
    for (int i = 0; i < 20; ++i) {
        EXPECT_FALSE(known->done());
        EXPECT_FALSE(known->result());
    }
    gate.release();
    ASSERT_TRUE(WaitDone(*known));
    ASSERT_TRUE(WaitDone(*unknown));
    ASSERT_TRUE(known->result());
    EXPECT_EQ(known->result()->text(), "127.0.0.1:7001");
    EXPECT_FALSE(unknown->result());
}

TEST(HostLookupTest, ACancelledLookupKeepsNoAnswer) {
    Gate gate;
    auto l = HostLookup::start("game.test", 7001);
    l->cancel();
    gate.release();
    EXPECT_FALSE(l->result());
    // The system resolver answers local names from the hosts file.
    HostLookup::setResolver(nullptr);
    auto local = HostLookup::start("localhost", 7001);
    ASSERT_TRUE(WaitDone(*local));
    EXPECT_TRUE(local->result());
}

}  // namespace
