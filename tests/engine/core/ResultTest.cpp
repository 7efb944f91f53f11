// Tests engine/core/Result.h: values, failures and the early return of ENGINE_TRY.
#include "engine/core/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Failure;
using engine::Result;
using engine::Status;

// Both returns convert implicitly, a Failure as well as a plain int. Odd numbers fail with a text
// that names them, which lets the tests tell which call failed: 7 gives "7 is odd".
Result<int> half(int n) {
    if (n % 2 != 0) return Failure{std::to_string(n) + " is odd"};
    return n / 2;
}

// Each step runs only while the ones before it worked; `steps` shows how far it got.
Result<int> quarter(int n, std::vector<std::string>& steps) {
    Result<int> h = half(n);
    // Noted before ENGINE_TRY looks at the result, so the list includes the step that failed.
    steps.push_back("half");
    ENGINE_TRY(h);
    steps.push_back("half again");
    // Only the check matters here and the value is dropped, so the last line halves again, which
    // can no longer fail. With 12, h is 6 and the result 3; with 6, h is 3 and this line returns
    // "3 is odd".
    ENGINE_TRY(half(*h));
    steps.push_back("done");
    return *half(*h);
}

Status checkAll(const std::vector<int>& values, int& checked) {
    for (int v : values) {
        // The macro passes a failure on from a Result<int> to a function returning Status, so the
        // two types need not match. The counter below moves only for values that passed.
        ENGINE_TRY(half(v));
        ++checked;
    }
    return {};
}

TEST(ResultTest, HoldsAValueOrTheReason) {
    Result<int> good = half(8);
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(static_cast<bool>(good));
    EXPECT_EQ(*good, 4);
    EXPECT_EQ(good.error(), "");
    EXPECT_EQ(good.valueOr(-1), 4);

    Result<int> bad = half(7);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "7 is odd");
    EXPECT_EQ(bad.valueOr(-1), -1);
    // Reading the value of a failure is the caller's fault and says which failure it was.
    EXPECT_THROW(
        {
            try {
                (void)bad.value();
            } catch (const std::logic_error& e) {
                EXPECT_NE(std::string(e.what()).find("7 is odd"), std::string::npos);
                // Thrown again so that the surrounding EXPECT_THROW still sees it; the inner catch
                // is there only to look at the message.
                throw;
            }
        },
        std::logic_error);

    // A failure without words is still a failure.
    Result<std::string> silent = Failure{};
    // Success is not judged by an empty error text: this failure has none and still is not ok().
    EXPECT_FALSE(silent.ok());
    Status failed = Failure{};
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(Status{}.ok());
    Result<std::string> text = "from a literal";
    EXPECT_EQ(*text, "from a literal");
}

TEST(ResultTest, TryReturnsTheFirstFailureAndStopsThere) {
    struct Case {
        int n;
        std::vector<std::string> steps;
        std::string error;
        // Compared only when the call succeeds, so the 0 in the failing rows is never looked at.
        int value;
    };
    const Case cases[] = {
        {12, {"half", "half again", "done"}, "", 3},
        {7, {"half"}, "7 is odd", 0},
        {6, {"half", "half again"}, "3 is odd", 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> steps;
        Result<int> r = quarter(c.n, steps);
        EXPECT_EQ(steps, c.steps) << c.n;
        EXPECT_EQ(r.ok(), c.error.empty()) << c.n;
        EXPECT_EQ(r.error(), c.error) << c.n;
        if (r) {
            EXPECT_EQ(*r, c.value);
        }
    }

    int checked = 0;
    Status s = checkAll({2, 4, 5, 6}, checked);
    EXPECT_EQ(s.error(), "5 is odd");
    // 2 and 4 pass, 5 stops the loop, and 6 is never reached.
    EXPECT_EQ(checked, 2);
    checked = 0;
    EXPECT_TRUE(checkAll({2, 4}, checked).ok());
    EXPECT_EQ(checked, 2);
}

Result<std::unique_ptr<int>> boxed(bool ok) {
    if (!ok) return Failure{"no box"};
    return std::make_unique<int>(5);
}

Result<std::unique_ptr<int>> reboxed(bool ok) {
    Result<std::unique_ptr<int>> r = boxed(ok);
    ENGINE_TRY(r);
    **r += 1;
    // The unique_ptr can only be moved out, so value() is called on an rvalue. ENGINE_TRY above
    // has to leave r intact for this.
    return std::move(r).value();
}

TEST(ResultTest, CarriesMoveOnlyValues) {
    Result<std::unique_ptr<int>> r = reboxed(true);
    ASSERT_TRUE(r.ok());
    std::unique_ptr<int> taken = std::move(r).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 6);
    EXPECT_EQ(reboxed(false).error(), "no box");
}

}  // namespace
