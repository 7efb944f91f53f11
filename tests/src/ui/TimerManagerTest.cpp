// Tests src/ui/TimerManager.h: countdowns, event timers and their owners.
//
// Sections: countdowns, event timers, owners and frames.
#include "src/ui/TimerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "src/ui/BasePanel.h"

using MyTimer::CountdownCallback;
using MyTimer::EventCallback;
using MyTimer::TimerManager;

namespace {

class TestPanel : public BasePanel {};
class Label : public engine::Behaviour {};

struct Heard {
    float at;
    int64_t seconds;
};

class TimerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClock(&clock_);
        engine_ = std::make_unique<engine::Engine>();
        panelObject_ = engine::GameObject::create("Panel");
        panel_ = panelObject_->addComponent<TestPanel>();
        auto* labelObject = engine::GameObject::create("Label", &panelObject_->transform());
        label_ = labelObject->addComponent<Label>();
        loose_ = engine::GameObject::create("Loose")->addComponent<Label>();
    }
    void TearDown() override {
        engine_.reset();
        engine::setClock(nullptr);
    }

    CountdownCallback recorder(engine::Component* target) {
        return CountdownCallback(target, [this](int64_t s, int64_t id) {
            EXPECT_EQ(id, 7);
            heard_.push_back({now_, s});
        });
    }
    // Frames of `dt` real seconds for `seconds` in all (binary fractions keep the sums exact).
    void run(float seconds, float dt = 0.0625f) {
        const int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            now_ += dt;
            timers_.tick(dt);
        }
    }
    std::vector<int64_t> values() const {
        std::vector<int64_t> v;
        for (auto& h : heard_) v.push_back(h.seconds);
        return v;
    }

    engine::ManualClock clock_;
    std::unique_ptr<engine::Engine> engine_;
    engine::GameObject* panelObject_ = nullptr;
    TestPanel* panel_ = nullptr;
    Label* label_ = nullptr;
    Label* loose_ = nullptr;
    TimerManager timers_;
    std::vector<Heard> heard_;
    float now_ = 0;
};

// ---- countdowns ---------------------------------------------------------------------------------

TEST_F(TimerManagerTest, CountdownReportsAtOnceThenEverySecondThenOnceAtZero) {
    timers_.SetTimer(7, 3, recorder(panel_));
    ASSERT_EQ(values(), (std::vector<int64_t>{3}));
    run(5.0f);
    ASSERT_EQ(values(), (std::vector<int64_t>{3, 2, 1, 0}));
    EXPECT_FLOAT_EQ(heard_[1].at, 1.0f);
    EXPECT_FLOAT_EQ(heard_[2].at, 2.0f);
    EXPECT_FLOAT_EQ(heard_[3].at, 3.0f);

    // Set again after it reached 0: 3 at once, and 0 once more at the end.
    heard_.clear();
    timers_.SetTimer(7, 3, recorder(panel_));
    run(6.0f);
    EXPECT_EQ(values(), (std::vector<int64_t>{3, 2, 1, 0}));
}

TEST_F(TimerManagerTest, OvershootOfAFrameIsDropped) {
    // 0.7 s frames: ticks at 1.4 s, then 1 s is counted from there (2.8 s), not from 2.0 s.
    timers_.SetTimer(7, 10, recorder(panel_));
    run(2.8f, 0.7f);
    ASSERT_EQ(heard_.size(), 3u);
    EXPECT_NEAR(heard_[1].at, 1.4f, 1e-4f);
    EXPECT_NEAR(heard_[2].at, 2.8f, 1e-4f);
}

TEST_F(TimerManagerTest, CountdownWithoutCallbackCountsAndReportsWhenAttached) {
    timers_.SetTimer(7, 10, CountdownCallback{});
    run(4.0f);
    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(timers_.countdown(7)->curTime, 6);
    // A label inside the panel is owned by the panel.
    timers_.SetTimer(7, recorder(label_));
    EXPECT_EQ(values(), (std::vector<int64_t>{6}));
    run(1.0f);
    EXPECT_EQ(values(), (std::vector<int64_t>{6, 5}));
    // Detaching silences it but the time runs on.
    timers_.SetTimer(7, CountdownCallback{});
    run(2.0f);
    EXPECT_EQ(values(), (std::vector<int64_t>{6, 5}));
    EXPECT_EQ(timers_.countdown(7)->curTime, 3);
}

TEST_F(TimerManagerTest, NegativeTimeIsNeverChangedAndReportedEverySecond) {
    timers_.SetTimer(7, -2, recorder(panel_));
    run(3.0f);
    EXPECT_EQ(values(), (std::vector<int64_t>{-2, -2, -2, -2}));
}

TEST_F(TimerManagerTest, SameTargetReplacesTheCallback) {
    timers_.SetTimer(7, 5, recorder(panel_));
    int other = 0;
    timers_.SetTimer(7, 4, CountdownCallback(panel_, [&](int64_t, int64_t) { ++other; }));
    run(1.0f);
    EXPECT_EQ(values(), (std::vector<int64_t>{5}));
    EXPECT_EQ(other, 2);  // 4 at once, 3 a second later
}

// The callback's own state lives on the heap (a long text in the closure), so a closure freed
// while it runs is seen by ASan at the next use of that state.
TEST_F(TimerManagerTest, ACallbackMayRefillOrDetachItsOwnCountdownWhileItRuns) {
    struct Refill {
        TimerManager* timers;
        BasePanel* panel;
        std::vector<Heard>* heard;
        int* refills;
        std::string note = std::string(64, 'r');
        void operator()(int64_t s, int64_t id) const {
            if (s == 0 && *refills == 0) {
                ++*refills;
                // Same target: replaces this very callback.
                timers->SetTimer(id, 2, CountdownCallback(panel, *this));
            }
            heard->push_back({0, s});
            EXPECT_EQ(note.size(), 64u);
        }
    };
    int refills = 0;
    timers_.SetTimer(7, 2, CountdownCallback(panel_, Refill{&timers_, panel_, &heard_, &refills}));
    run(4.0f);
    // The refill reports its 2 at once, inside the callback that reported 0.
    EXPECT_EQ(values(), (std::vector<int64_t>{2, 1, 2, 0, 1, 0}));

    heard_.clear();
    std::string note(64, 'd');
    timers_.SetTimer(8, 3, CountdownCallback(label_, [this, note](int64_t s, int64_t id) {
                         if (s == 2) timers_.SetTimer(id, CountdownCallback{});  // detach
                         heard_.push_back({now_, s});
                         EXPECT_EQ(note.size(), 64u);
                     }));
    run(3.0f);
    EXPECT_EQ(values(), (std::vector<int64_t>{3, 2}));
    EXPECT_EQ(timers_.countdown(8)->curTime, 0);  // it counts on unheard
}

TEST_F(TimerManagerTest, CallbacksWithoutOwnerAreRefusedWithTheirTexts) {
    engine::LogCapture log;
    // New countdown: nothing is created.
    timers_.SetTimer(7, 3, recorder(loose_));
    EXPECT_EQ(timers_.countdown(7), nullptr);
    EXPECT_TRUE(log.contains(TimerManager::kNoOwnerNew));

    // Existing countdown: the new time stays set, the callback is refused.
    timers_.SetTimer(7, 3, CountdownCallback{});
    log.clear();
    timers_.SetTimer(7, 9, recorder(loose_));
    EXPECT_EQ(timers_.countdown(7)->curTime, 9);
    EXPECT_TRUE(log.contains(TimerManager::kNoOwnerExisting));

    log.clear();
    timers_.SetTimer(7, recorder(loose_));
    EXPECT_TRUE(log.contains(TimerManager::kNoOwnerNew));

    log.clear();
    timers_.SetEventTimer(3, 1.0f, EventCallback(loose_, [] {}), true);
    EXPECT_TRUE(log.contains(TimerManager::kNoOwnerEvent));
    EXPECT_TRUE(timers_.IsRefreshEventTimer(3));

    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(log.count(engine::LogKind::Error), 1u);
}

// ---- event timers -------------------------------------------------------------------------------

TEST_F(TimerManagerTest, OneShotEventFiresOnceAndAgainAfterBeingSetAgain) {
    std::vector<float> fired;
    auto cb = EventCallback(panel_, [&] { fired.push_back(now_); });
    timers_.SetEventTimer(-1, 2.0f, cb, false);
    EXPECT_FALSE(timers_.IsRefreshEventTimer(-1));
    run(5.0f);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_FLOAT_EQ(fired[0], 2.0f);
    EXPECT_FALSE(timers_.IsRefreshEventTimer(-1));

    // Set again while paused: it resumes one frame later, so about 2 s after the set.
    timers_.SetEventTimer(-1, 2.0f, cb, false);
    run(5.0f);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[1] - 5.0f, 2.0625f, 1e-4f);
    EXPECT_TRUE(timers_.IsRefreshEventTimer(-99));
}

TEST_F(TimerManagerTest, RepeatingEventKeepsItsPeriodAfterTheOwnerIsGone) {
    std::vector<float> fired;
    timers_.SetEventTimer(-5, 1.0f, EventCallback(label_, [&] { fired.push_back(now_); }), true);
    run(3.0f, 0.125f);
    ASSERT_EQ(fired.size(), 3u);
    for (size_t i = 0; i < fired.size(); ++i) EXPECT_FLOAT_EQ(fired[i], 1.0f * (i + 1));

    engine::destroy(panelObject_);
    engine_->step(0.0f);  // destruction happens at the end of a frame
    run(3.0f, 0.125f);
    EXPECT_EQ(fired.size(), 3u);
    // Still counting in the same phase: half a second into a period stays half a second.
    run(0.5f, 0.125f);
    EXPECT_FLOAT_EQ(timers_.eventTimer(-5)->curTime, 0.5f);

    // A rebuilt panel attaches to the same id and hears it again.
    auto* again = engine::GameObject::create("Panel2")->addComponent<TestPanel>();
    timers_.SetEventTimer(-5, 1.0f, EventCallback(again, [&] { fired.push_back(now_); }), true);
    run(1.0f, 0.125f);
    EXPECT_EQ(fired.size(), 4u);
}

// ---- owners and frames --------------------------------------------------------------------------

TEST_F(TimerManagerTest, CountdownOfADestroyedOwnerRunsSilently) {
    timers_.SetTimer(7, 5, recorder(label_));
    engine::destroy(panelObject_);
    engine_->step(0.0f);
    run(3.0f);
    EXPECT_EQ(values(), (std::vector<int64_t>{5}));
    EXPECT_EQ(timers_.countdown(7)->curTime, 2);
}

TEST_F(TimerManagerTest, TickUsesRealFrameTimeNotGameSpeed) {
    std::vector<int64_t> heard;
    timers_.SetTimer(7, 3,
                     CountdownCallback(panel_, [&](int64_t s, int64_t) { heard.push_back(s); }));
    engine_->time().setTimeScale(0.0f);
    for (int i = 0; i < 70; ++i) {
        engine_->step(1.0f / 60.0f);
        timers_.tick();
    }
    EXPECT_EQ(heard, (std::vector<int64_t>{3, 2}));
}

TEST_F(TimerManagerTest, TimerSetFromACallbackStartsOnTheNextFrame) {
    int second = 0;
    timers_.SetEventTimer(-1, 1.0f,
                          EventCallback(panel_,
                                        [&] {
                                            timers_.SetEventTimer(
                                                -3, 0.5f, EventCallback(panel_, [&] { ++second; }),
                                                false);
                                        }),
                          false);
    run(1.0f, 0.5f);
    ASSERT_NE(timers_.eventTimer(-3), nullptr);
    EXPECT_FLOAT_EQ(timers_.eventTimer(-3)->curTime, 0.5f);
    run(0.5f, 0.5f);
    EXPECT_EQ(second, 1);
}

TEST_F(TimerManagerTest, ViewTimersGoWithTheirOwnerButGlobalOnesAndUntoldZerosStay) {
    // A cat view: its gold-pop event and a box countdown that told the view its zero.
    auto* view = engine::GameObject::create("View")->addComponent<TestPanel>();
    int pops = 0;
    timers_.SetEventTimer(1001, 0.5f, EventCallback(view, [&] { ++pops; }), true);
    // Record ids are random: a negative one is a view's too.
    timers_.SetEventTimer(-7214563108, 0.5f, EventCallback(view, [] {}), true);
    timers_.SetTimer(11001, 1, CountdownCallback(view, [](int64_t, int64_t) {}));
    // Another view's box whose zero comes while no view shows it.
    auto* gone = engine::GameObject::create("Gone")->addComponent<TestPanel>();
    timers_.SetTimer(11002, 3, CountdownCallback(gone, [](int64_t, int64_t) {}));
    // A global timer of the screen, and a countdown nobody owns yet.
    timers_.SetEventTimer(-4, 1.0f, EventCallback(label_, [] {}), true);
    timers_.SetTimer(12000, 9, nullptr);
    run(2.0f);
    EXPECT_EQ(pops, 4);
    EXPECT_EQ(timers_.countdown(11001)->curTime, 0);

    engine::destroy(&view->gameObject());
    engine::destroy(&gone->gameObject());
    engine::destroy(panelObject_);
    engine_->step(0.0f);
    run(2.0f);
    EXPECT_EQ(timers_.eventTimer(1001), nullptr);
    EXPECT_TRUE(timers_.IsRefreshEventTimer(1001));
    EXPECT_EQ(timers_.eventTimer(-7214563108), nullptr);
    EXPECT_EQ(timers_.countdown(11001), nullptr);
    ASSERT_NE(timers_.countdown(11002), nullptr);  // its zero is still to be told
    EXPECT_EQ(timers_.countdown(11002)->curTime, 0);
    ASSERT_NE(timers_.eventTimer(-4), nullptr);
    EXPECT_EQ(timers_.countdown(12000)->curTime, 5);
    EXPECT_EQ(timers_.eventTimerCount(), 1u);
    EXPECT_EQ(timers_.countdownCount(), 2u);

    // The rebuilt view hears its zero at once and then lets the countdown go.
    auto* rebuilt = engine::GameObject::create("Rebuilt")->addComponent<TestPanel>();
    std::vector<int64_t> heard;
    timers_.SetTimer(11002,
                     CountdownCallback(rebuilt, [&](int64_t s, int64_t) { heard.push_back(s); }));
    EXPECT_EQ(heard, (std::vector<int64_t>{0}));
    // And a view made again for the same record starts its gold pops afresh.
    timers_.SetEventTimer(1001, 0.5f, EventCallback(rebuilt, [&] { ++pops; }), true);
    run(1.0f);
    EXPECT_EQ(pops, 6);
    engine::destroy(&rebuilt->gameObject());
    engine_->step(0.0f);
    run(0.0625f);
    EXPECT_EQ(timers_.countdown(11002), nullptr);
    EXPECT_EQ(timers_.eventTimer(1001), nullptr);
}

}  // namespace
