// Tests of src/net/NetEvent.h: subscribers that change the list while the event runs.
#include "src/net/NetEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NetEventTest, SubscriberMayChangeTheListWhileItRuns) {
    NetEvent<int> event;
    std::vector<std::string> calls;
    // Long texts live on the heap, so a handler destroyed while it runs shows up (under the
    // sanitizers at once) when it reads its own capture afterwards.
    std::string selfName(64, 's');
    NetEvent<int>::Id self = 0;
    self = event.subscribe([&, selfName](int v) {
        event.unsubscribe(self);
        calls.push_back(selfName.substr(0, 1) + std::to_string(v));
    });
    std::string growName(64, 'g');
    event.subscribe([&, growName](int v) {
        // Enough new subscribers to move the list to new storage.
        for (int i = 0; i < 32; ++i)
            event.subscribe([&calls, i](int w) {
                if (i == 0) calls.push_back("new" + std::to_string(w));
            });
        calls.push_back(growName.substr(0, 1) + std::to_string(v));
    });
    event.raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"s1", "g1"}));
    EXPECT_EQ(event.size(), 1u + 32u);
    calls.clear();
    event.raise(2);
    // The self-removed one is gone; those added during the first raise run now.
    EXPECT_EQ(calls[0], "g2");
    EXPECT_EQ(calls[1], "new2");
    EXPECT_EQ(event.size(), 1u + 64u);
}

TEST(NetEventTest, UnsubscribedDuringARaiseIsNotCalledLaterInIt) {
    NetEvent<> event;
    std::vector<int> calls;
    NetEvent<>::Id second = 0;
    event.subscribe([&] {
        calls.push_back(1);
        event.unsubscribe(second);
    });
    second = event.subscribe([&] { calls.push_back(2); });
    event.subscribe([&] { calls.push_back(3); });
    event.raise();
    event.raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 1, 3}));
    EXPECT_EQ(event.size(), 2u);
}

}  // namespace
