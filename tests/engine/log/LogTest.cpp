// Tests engine/log/Log.h: subscribers, kinds, stack texts, re-entrant logging.
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Log;
using engine::LogCapture;
using engine::LogKind;

// Checks how log messages reach their subscribers: in order, with kind and text kept, and without
// recursion when a handler logs. LogCapture gathers messages for the first test, and the others
// subscribe lambdas directly. Subscribers are shared through Log's static functions, so each test
// removes the handlers it added.
TEST(LogTest, SubscribersSeeEveryKindInOrder) {
    LogCapture capture;
    Log::info("a");
    Log::warning("b");
    Log::errorf("c {}", 3);
    Log::assertion("d");
    Log::exception("e");
    ASSERT_EQ(capture.messages().size(), 5u);
    EXPECT_EQ(capture.messages()[2].text, "c 3");
    EXPECT_EQ(capture.messages()[4].kind, LogKind::Exception);
    EXPECT_TRUE(capture.messages()[0].stackTrace.empty());
    EXPECT_EQ(capture.count(LogKind::Error), 1u);
}

TEST(LogTest, UnsubscribedHandlerIsNotCalledAndLoggingInsideAHandlerDoesNotRecurse) {
    int calls = 0;
    // The error logged inside must not come back to this handler, or it would call itself without
    // end.
    auto id = Log::subscribe([&](const engine::LogMessage&) {
        ++calls;
        Log::error("from handler");
    });
    Log::error("x");
    EXPECT_EQ(calls, 1);
    Log::unsubscribe(id);
    Log::error("y");
    EXPECT_EQ(calls, 1);
}

TEST(LogTest, SubscribersMayComeAndGoWhileAMessageIsDispatched) {
    std::vector<std::string> heard;
    // Declared before the handlers, which capture them by reference, because the ids are known
    // only after subscribing.
    Log::SubscriptionId second = 0, third = 0, late = 0;
    const auto first = Log::subscribe([&](const engine::LogMessage& m) {
        heard.push_back("first:" + m.text);
        Log::unsubscribe(second);  // gone before its turn: not called
        // Subscribes once, during message one; the new handler hears nothing until message two.
        if (!late)
            late = Log::subscribe([&](const engine::LogMessage&) { heard.push_back("late"); });
    });
    second = Log::subscribe([&](const engine::LogMessage&) { heard.push_back("second"); });
    third = Log::subscribe([&](const engine::LogMessage& m) {
        heard.push_back("third:" + m.text);
        Log::unsubscribe(third);  // leaving from inside its own call
    });
    Log::error("one");
    EXPECT_EQ(heard, (std::vector<std::string>{"first:one", "third:one"}));
    heard.clear();
    Log::error("two");
    EXPECT_EQ(heard, (std::vector<std::string>{"first:two", "late"}));
    Log::unsubscribe(first);
    Log::unsubscribe(late);
}

}  // namespace
