// Tests engine/routine/Routine.h: each kind of wait, nesting, errors, owners and yielded values.
//
// Sections: waits, nesting and errors, owners, yielded values.
#include "engine/routine/Routine.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/log/Log.h"
#include "tests/engine/core/EngineFixture.h"

namespace {

using engine::AsyncOperation;
using engine::GameObject;
using engine::NextFrame;
using engine::Routine;
using engine::RoutineHandle;
using engine::WaitForSeconds;
using engine::WaitForSecondsRealtime;
using engine::WaitUntil;
using enginetest::EngineTest;

// Drives coroutines through an engine stepped by hand and checks, frame by frame, how far each has
// got. The routines report through references to locals of the test, such as a step number, a flag
// or a counter, so those locals must outlive the routine frame or the last write to them. A test
// starts a routine on a behaviour, which runs it at once to its first wait, then steps the engine
// and reads the locals and the returned handle. The tests of bare yielded values at the end need
// no engine.
class Runner : public engine::Behaviour {};

// A load that the test finishes by hand, like an asset load finishing on its own thread.
class ManualOperation : public AsyncOperation {
public:
    // Flipped by the test between frames; the waiting routine sees it through isDone() and goes on
    // at the next step.
    bool done = false;
    bool isDone() const override { return done; }
};

// Sets a flag when the routine frame holding it is freed.
struct FreedFlag {
    // Must point at a bool that outlives the routine frame, because the destructor writes through
    // it.
    bool* flag;
    ~FreedFlag() { *flag = true; }
};

class RoutineTest : public EngineTest {
protected:
    // Creates the object on first use and returns the same behaviour afterwards, so the routines a
    // test starts here share one owner. GoogleTest builds a new fixture for each test, so the
    // pointer starts out null every time.
    Runner* runner() {
        if (!runner_) runner_ = GameObject::create("runner")->addComponent<Runner>();
        return runner_;
    }
    Runner* runner_ = nullptr;
};

// ---- waits --------------------------------------------------------------------------------------

Routine steps(int& step) {
    step = 1;
    co_await NextFrame{};
    step = 2;
    co_await NextFrame{};
    step = 3;
}

TEST_F(RoutineTest, RunsToTheFirstWaitAtOnceThenOneStepPerFrame) {
    int step = 0;
    RoutineHandle h = runner()->startRoutine(steps(step));
    // The first part of the body has already run inside startRoutine, before any frame.
    EXPECT_EQ(step, 1);
    engine_.step(0.1f);
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(h.isDone());
    engine_.step(0.1f);
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(h.isDone());
    EXPECT_FALSE(h.failed());
    EXPECT_EQ(engine_.routines().runningCount(), 0u);
}

Routine waitScaled(float seconds, bool& done) {
    co_await WaitForSeconds{seconds};
    done = true;
}
Routine waitRealtime(float seconds, bool& done) {
    co_await WaitForSecondsRealtime{seconds};
    done = true;
}

// Starts both kinds of wait together and stops game time: after 5 s only the realtime one has
// ended. The scaled one still needs its full 2 s once time runs again, here 1.9 + 0.1.
TEST_F(RoutineTest, ScaledWaitsHoldWhileTimeIsPausedRealtimeWaitsDoNot) {
    bool scaled = false, real = false;
    runner()->startRoutine(waitScaled(2.0f, scaled));
    runner()->startRoutine(waitRealtime(2.0f, real));
    engine_.time().setTimeScale(0);
    run(5.0f);
    EXPECT_FALSE(scaled);
    EXPECT_TRUE(real);

    engine_.time().setTimeScale(1);
    run(1.9f);
    EXPECT_FALSE(scaled);
    run(0.1f);
    EXPECT_TRUE(scaled);

    // Realtime waits read the process clock, whatever the frames say.
    bool late = false;
    runner()->startRoutine(waitRealtime(1.0f, late));
    // A step of 5 s moves game time but not the clock the realtime wait reads, so the 1 s wait
    // holds. Once that clock is moved by 1 s, even a step of zero length ends it.
    engine_.step(5.0f);
    EXPECT_FALSE(late);
    clock_.advanceSeconds(1.0);
    engine_.step(0.0f);
    EXPECT_TRUE(late);
}

// Scaled and unscaled time agree only until the first pause or change of speed, so these
// waits start after one.
TEST_F(RoutineTest, ScaledWaitsCountGameTimeFromWhereTheyStart) {
    struct Case {
        const char* name;
        float scale;
        int frames;  // of 0.1 s real time until a 2 s wait ends
    };
    // The frame count is the wait divided by the game time per frame: 2 s at double speed is 2 /
    // (0.1 * 2) = 10 frames, at half speed 2 / (0.1 * 0.5) = 40.
    for (const Case c : {Case{"after a pause", 1.0f, 20}, Case{"at double speed", 2.0f, 10},
                         Case{"at half speed", 0.5f, 40}}) {
        SCOPED_TRACE(c.name);
        engine_.time().setTimeScale(0);
        run(3.0f);  // 3 s of real time pass, no game time
        engine_.time().setTimeScale(c.scale);
        frame();
        bool done = false;
        runner()->startRoutine(waitScaled(2.0f, done));
        // Stops one frame short, so that the checks on both sides pin the exact frame on which the
        // wait ends, neither earlier nor later.
        for (int i = 0; i < c.frames - 1; ++i) frame();
        EXPECT_FALSE(done);
        frame();
        EXPECT_TRUE(done);
    }
}

// Picks one wait by number, to compare co_yield with co_await on the same kind of wait. A number
// outside 0 to 3 would match no branch and run to the end without waiting.
Routine yieldsAWait(int kind, float seconds, int& resumed) {
    if (kind == 0) co_yield WaitForSeconds{seconds};
    if (kind == 1) co_yield WaitForSecondsRealtime{seconds};
    if (kind == 2) co_await WaitForSeconds{seconds};
    if (kind == 3) co_yield NextFrame{};
    ++resumed;
}

TEST_F(RoutineTest, AYieldedWaitIsThatWaitAndOddSecondsWaitOneFrame) {
    struct Case {
        int kind;
        float seconds;
        int frames;  // of 0.1 s until it resumes
    };
    // NaN compares false with everything, so a plain test for elapsed time might never come true.
    // The table expects NaN and negative seconds to resume after one frame, neither at once nor
    // never.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : {Case{0, 1.0f, 10}, Case{1, 0.5f, 5}, Case{3, 0, 1}, Case{2, nan, 1},
                         Case{0, nan, 1}, Case{2, -3.0f, 1}, Case{1, nan, 1}}) {
        int resumed = 0;
        runner()->startRoutine(yieldsAWait(c.kind, c.seconds, resumed));
        for (int i = 0; i < c.frames - 1; ++i) frame(0.1f);
        EXPECT_EQ(resumed, 0) << c.kind << " " << c.seconds;
        frame(0.1f);
        EXPECT_EQ(resumed, 1) << c.kind << " " << c.seconds;
    }
}

// Holds the operation by reference, so the caller must keep it alive until the first wait is over.
// The condition is taken by value and so lives in the routine frame until it is moved into the
// second wait.
Routine waitFor(const AsyncOperation& op, std::function<bool()> pred, int& stage) {
    co_await op;
    stage = 1;
    co_await WaitUntil{std::move(pred)};
    stage = 2;
}

TEST_F(RoutineTest, OperationsAndConditionsResumeWhenMetAndSkipTheWaitWhenAlreadyMet) {
    ManualOperation op;
    bool open = false;
    int stage = 0;
    runner()->startRoutine(waitFor(
        op, [&] { return open; }, stage));
    run(1.0f);
    EXPECT_EQ(stage, 0);
    op.done = true;
    // The operation is done but the condition is still false, so this step passes the first wait
    // and stops at the second.
    engine_.step(0.1f);
    EXPECT_EQ(stage, 1);
    open = true;
    engine_.step(0.1f);
    EXPECT_EQ(stage, 2);

    int quick = 0;
    runner()->startRoutine(waitFor(
        op, [] { return true; }, quick));
    EXPECT_EQ(quick, 2);  // both already met: no frame passes
}

Routine waitFresh(std::weak_ptr<ManualOperation>& seen, bool& done) {
    auto op = std::make_shared<ManualOperation>();
    seen = op;
    // After the move the local pointer is empty and the test holds only a weak one, so nothing but
    // the wait can own the operation.
    co_await std::move(op);  // the wait itself keeps the operation alive
    done = true;
}

TEST_F(RoutineTest, AwaitingASharedOperationKeepsItAlive) {
    std::weak_ptr<ManualOperation> seen;
    bool done = false;
    runner()->startRoutine(waitFresh(seen, done));
    run(0.3f);
    ASSERT_FALSE(seen.expired());
    EXPECT_FALSE(done);
    // The pointer from lock() lasts only for this statement, so it does not prolong the
    // operation's life and the expiry check below stays meaningful.
    seen.lock()->done = true;
    engine_.step(0.1f);
    EXPECT_TRUE(done);
    EXPECT_TRUE(seen.expired());
}

// ---- nesting and errors -------------------------------------------------------------------------

Routine child(int& trace, bool fail) {
    // Each stage appends a decimal digit, so the number records the order: 1, then 12, then 123
    // when the parent ends. If the child throws, its 2 is skipped and the result is 13.
    trace = trace * 10 + 1;
    co_await NextFrame{};
    if (fail) throw std::runtime_error("child failed");
    trace = trace * 10 + 2;
}
Routine parent(int& trace, bool fail, std::string& caught) {
    try {
        // The child's exception comes out of this co_await one frame later, so an ordinary try
        // block catches it.
        co_await child(trace, fail);
    } catch (const std::exception& e) {
        caught = e.what();
    }
    trace = trace * 10 + 3;
}

TEST_F(RoutineTest, AwaitedRoutinesRunInPlaceAndPassTheirErrorsUp) {
    struct Case {
        bool fail;
        int trace;
        const char* caught;
    };
    for (const Case c : {Case{false, 123, ""}, Case{true, 13, "child failed"}}) {
        int trace = 0;
        std::string caught;
        RoutineHandle h = runner()->startRoutine(parent(trace, c.fail, caught));
        EXPECT_EQ(trace, 1);
        engine_.step(0.1f);
        EXPECT_EQ(trace, c.trace);
        EXPECT_EQ(caught, c.caught);
        EXPECT_TRUE(h.isDone());
        // An error caught by the parent does not count as a failure of the whole routine.
        EXPECT_FALSE(h.failed());
    }
}

Routine throwsOnSecondStep(int& steps) {
    ++steps;
    co_await NextFrame{};
    ++steps;
    throw std::runtime_error("bad table row");
}
Routine counter(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, AnUncaughtErrorIsLoggedAndEndsOnlyThatRoutine) {
    engine::LogCapture log;
    int steps = 0, ticks = 0;
    RoutineHandle bad = runner()->startRoutine(throwsOnSecondStep(steps));
    RoutineHandle good = runner()->startRoutine(counter(ticks));
    run(0.5f);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(bad.isDone());
    EXPECT_TRUE(bad.failed());
    EXPECT_EQ(log.count(engine::LogKind::Exception), 1u);
    EXPECT_TRUE(log.contains("bad table row"));
    EXPECT_FALSE(good.isDone());
    // One count when started plus one for each of the five frames in 0.5 s: the failure beside it
    // cost this routine no frame.
    EXPECT_EQ(ticks, 6);
}

// Takes the handle by value, so the routine frame keeps its own copy across the wait.
Routine waitsOn(RoutineHandle other, bool& after) {
    co_await other;
    after = true;
}

TEST_F(RoutineTest, ARoutineCanWaitForAnotherStartedOne) {
    bool done = false, after = false;
    RoutineHandle first = runner()->startRoutine(waitScaled(1.0f, done));
    runner()->startRoutine(waitsOn(first, after));
    run(0.9f);
    EXPECT_FALSE(after);
    // Goes to 1.1 s, one frame past the end of the first routine, so the test does not depend on
    // whether the waiting one resumes in the same frame or the next.
    run(0.2f);
    EXPECT_TRUE(done);
    EXPECT_TRUE(after);
}

// ---- owners -------------------------------------------------------------------------------------

Routine forever(bool& freed, int& n) {
    // Lives in the routine frame, so its destructor runs when the frame is destroyed, even while
    // the endless loop is suspended at a wait.
    FreedFlag f{&freed};
    for (;;) {
        ++n;
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, RoutinesEndWithTheirObjectAndCannotStartOnAnInactiveOne) {
    struct Case {
        const char* how;
        std::function<void(GameObject*)> end;
    };
    const Case cases[] = {
        {"destroy", [](GameObject* go) { engine::destroy(go); }},
        {"deactivate", [](GameObject* go) { go->setActive(false); }},
        {"stopAll", [](GameObject* go) { go->getComponent<Runner>()->stopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        GameObject* go = GameObject::create(c.how);
        auto* r = go->addComponent<Runner>();
        bool freed = false;
        int n = 0;
        RoutineHandle h = r->startRoutine(forever(freed, n));
        engine_.step(0.1f);
        c.end(go);
        // Gives the ending one frame to take effect before the checks; the count is sampled after
        // it and must then stay still.
        engine_.step(0.1f);
        EXPECT_TRUE(freed) << c.how;
        EXPECT_TRUE(h.isDone()) << c.how;
        const int seen = n;
        run(0.5f);
        EXPECT_EQ(n, seen) << c.how;
    }

    engine::LogCapture log;
    GameObject* off = GameObject::create("off");
    auto* r = off->addComponent<Runner>();
    off->setActive(false);
    int n = 0;
    bool freed = false;
    // The start is refused with a logged error, yet still returns a handle that can be asked and
    // reads as done.
    EXPECT_TRUE(r->startRoutine(forever(freed, n)).isDone());
    EXPECT_EQ(n, 0);  // its body never ran
    EXPECT_EQ(log.count(engine::LogKind::Error), 1u);
}

TEST_F(RoutineTest, DisablingTheBehaviourAloneKeepsItsRoutinesRunning) {
    GameObject* go = GameObject::create("panel");
    auto* r = go->addComponent<Runner>();
    bool freed = false;
    int n = 0;
    r->startRoutine(forever(freed, n));
    r->setEnabled(false);  // only the object's activity and life end them
    run(0.5f);
    // One run at the start plus five frames, the same as for an enabled behaviour.
    EXPECT_EQ(n, 6);
    EXPECT_FALSE(freed);
    engine::destroyImmediate(go);  // while `freed` still exists
    EXPECT_TRUE(freed);
}

Routine destroysItsOwner(GameObject* self, bool& freed, bool& after) {
    FreedFlag f{&freed};
    co_await NextFrame{};
    // The pointer is dangling from here on, so the rest of the body touches only the test's locals
    // and its own frame.
    engine::destroyImmediate(self);
    after = true;  // the routine itself may finish its step; it is freed right after
    co_await NextFrame{};
    ADD_FAILURE() << "resumed after its owner was destroyed";
}

TEST_F(RoutineTest, ARoutineThatDestroysItsOwnObjectIsFreedSafely) {
    GameObject* go = GameObject::create("self");
    bool freed = false, after = false;
    RoutineHandle h = go->addComponent<Runner>()->startRoutine(destroysItsOwner(go, freed, after));
    engine_.step(0.1f);
    EXPECT_TRUE(after);
    EXPECT_TRUE(freed);
    EXPECT_TRUE(h.isDone());
    // Further frames would reach the failure in the body if the routine were still scheduled.
    run(0.3f);
}

// The handle must come by reference: it is still empty when the routine is created and is assigned
// only after startRoutine returns. The wait before stop() makes sure it has been filled in by
// then.
Routine stopsTheWhole(const RoutineHandle& whole, bool& freed, int& steps) {
    FreedFlag f{&freed};
    ++steps;
    co_await NextFrame{};
    whole.stop();
    ++steps;  // the step in progress runs to its next wait
    co_await NextFrame{};
    ADD_FAILURE() << "resumed after it was stopped";
}
Routine awaitsAChildThatStops(const RoutineHandle& whole, bool& outerFreed, bool& freed,
                              int& steps) {
    FreedFlag f{&outerFreed};
    // The handle belongs to this outer routine, so the child stops the whole chain from inside,
    // and control must not come back here.
    co_await stopsTheWhole(whole, freed, steps);
    ADD_FAILURE() << "the awaiting routine went on";
}

TEST_F(RoutineTest, ARoutineMayStopItselfFromInsideItsOwnStep) {
    for (const bool nested : {false, true}) {
        RoutineHandle whole;
        bool freed = false, outerFreed = false;
        int steps = 0;
        whole = nested
                    ? runner()->startRoutine(awaitsAChildThatStops(whole, outerFreed, freed, steps))
                    : runner()->startRoutine(stopsTheWhole(whole, freed, steps));
        engine_.step(0.1f);
        EXPECT_EQ(steps, 2) << nested;
        EXPECT_TRUE(whole.isDone()) << nested;
        EXPECT_FALSE(whole.failed()) << nested;
        EXPECT_TRUE(freed) << nested;
        // The outer flag is set only in the nested case; in the plain one no outer routine exists
        // and it stays false.
        EXPECT_EQ(outerFreed, nested) << nested;
        run(0.3f);
        EXPECT_EQ(engine_.routines().runningCount(), 0u);
    }
}

// ---- yielded values -----------------------------------------------------------------------------

struct Asset {
    virtual ~Asset() = default;
};
struct Sprite : Asset {};
struct Sound : Asset {};

TEST(YieldedValueTest, MatchesExactTypesAndPointersToDerivedClasses) {
    Sprite sprite;
    Asset* got = nullptr;
    EXPECT_TRUE(engine::YieldedValue::of(&sprite).tryGet(got));
    EXPECT_EQ(got, &sprite);

    Sprite* asSprite = nullptr;
    Sound* asSound = nullptr;
    EXPECT_TRUE(engine::YieldedValue::of(&sprite).tryGet(asSprite));
    // Matching goes by the type the pointer had when yielded: this one was yielded as Asset*, so
    // it is not cast down, although the object is a Sprite.
    EXPECT_FALSE(engine::YieldedValue::of(static_cast<Asset*>(&sprite)).tryGet(asSprite));
    EXPECT_FALSE(engine::YieldedValue::of(&sprite).tryGet(asSound));
    // A null pointer matches nothing, even where its type would convert.
    EXPECT_FALSE(engine::YieldedValue::of(static_cast<Sprite*>(nullptr)).tryGet(got));

    auto shared = std::make_shared<Sprite>();
    std::shared_ptr<Asset> sharedBase;
    EXPECT_TRUE(engine::YieldedValue::of(shared).tryGet(sharedBase));
    EXPECT_EQ(sharedBase.get(), shared.get());
    EXPECT_EQ(shared.use_count(), 2);  // shares ownership

    int number = 0;
    EXPECT_TRUE(engine::YieldedValue::of(42).tryGet(number));
    EXPECT_EQ(number, 42);
    long wider = 0;
    // Numbers match only their exact type; an int is not widened to a long.
    EXPECT_FALSE(engine::YieldedValue::of(42).tryGet(wider));
    EXPECT_FALSE(engine::YieldedValue::of(std::string("x")).tryGet(got));
}

Routine yieldsThenWorks(int& after) {
    co_yield 1;  // nobody takes ints: counts as a frame
    co_yield std::string("done");
    ++after;
}

TEST_F(RoutineTest, AYieldHandlerCanEndTheRoutineAtTheValueItWants) {
    int after = 0;
    std::vector<std::string> seen;
    Routine r = yieldsThenWorks(after);
    // Set before the start, since the routine runs to its first yield inside startRoutine.
    // Returning false declines the value and the routine goes on a frame later; returning true
    // takes it and ends the routine there. So 1 is declined at the start and "done" is taken on
    // the first step.
    r.setYieldHandler([&](const engine::YieldedValue& v) {
        std::string s;
        if (!v.tryGet(s)) return false;
        seen.push_back(s);
        return true;
    });
    RoutineHandle h = runner()->startRoutine(std::move(r));
    EXPECT_FALSE(h.isDone());
    engine_.step(0.1f);
    EXPECT_TRUE(h.isDone());
    EXPECT_EQ(seen, (std::vector<std::string>{"done"}));
    EXPECT_EQ(after, 0);  // not resumed past the taken value
}

}  // namespace
