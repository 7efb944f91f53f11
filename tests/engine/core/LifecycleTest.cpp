// Tests engine/core/Behaviour.h and the frame loop of engine/core/Engine.h: life-cycle order,
// activation, deferred and immediate destroy, delayed calls, frame hooks.
//
// Sections: life-cycle order and destroy, errors and events, the one engine, delayed calls, frame
// hooks.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "tests/engine/core/EngineFixture.h"

namespace {

using engine::Behaviour;
using engine::GameObject;
using enginetest::EngineTest;
using enginetest::Recorder;
using Journal = std::vector<std::string>;

// Tests here drive engine_ by hand and compare the whole journal_. A Recorder writes its name and
// the hook that ran, so one comparison checks both the order and that nothing extra ran. Tests
// clear the journal between phases, so each expected list holds just what happened since the last
// clear.
class LifecycleTest : public EngineTest {};

// ---- life-cycle order and destroy ---------------------------------------------------------------

TEST_F(LifecycleTest, HooksRunInOrderThroughActivationAndDestroy) {
    Journal& j = journal_;
    GameObject* go = GameObject::create("cat");
    go->addComponent<Recorder>(j, "a");
    EXPECT_EQ(j, (Journal{"a:awake", "a:onEnable"}));  // at once, not at the next frame

    j.clear();
    engine_.step(0.1f);
    engine_.step(0.1f);
    // Two frames give one start but two update and lateUpdate pairs: start is owed once, and is
    // paid in the first frame, before that frame's update.
    EXPECT_EQ(j, (Journal{"a:start", "a:update", "a:lateUpdate", "a:update", "a:lateUpdate"}));

    j.clear();
    go->setActive(false);
    engine_.step(0.1f);
    go->setActive(true);
    // The step taken while the object was inactive leaves no entry. Switching it back on runs
    // onEnable alone, because awake belongs to the first activation.
    EXPECT_EQ(j, (Journal{"a:onDisable", "a:onEnable"}));

    j.clear();
    engine::destroy(go);
    EXPECT_TRUE(j.empty());  // deferred to the end of the frame
    engine_.step(0.1f);
    EXPECT_EQ(j, (Journal{"a:onDisable", "a:onDestroy"}));  // a destroyed object no longer updates
    EXPECT_EQ(engine_.objectCount(), 0u);
}

TEST_F(LifecycleTest, InactiveOrDisabledBehavioursWaitForTheirFirstActivation) {
    Journal& j = journal_;
    GameObject* parent = GameObject::create("parent");
    parent->setActive(false);
    GameObject* child = GameObject::create("child", &parent->transform());
    auto* r = child->addComponent<Recorder>(j, "c");
    GameObject* other = GameObject::create("other");
    auto* off = other->addComponent<Recorder>(j, "o");
    off->setEnabled(false);

    // The Recorder "o" was added to an active object, so it woke and was enabled inside
    // addComponent, before setEnabled(false) could act. The child sits under an inactive parent,
    // so even its awake is held back.
    EXPECT_EQ(j, (Journal{"o:awake", "o:onEnable", "o:onDisable"}));  // nothing from the child
    EXPECT_FALSE(child->activeInHierarchy());
    j.clear();
    engine_.step(0.1f);
    EXPECT_TRUE(j.empty());

    j.clear();
    parent->setActive(true);  // the child wakes with its parent
    off->setEnabled(true);
    // The two catch up differently: "c" has never been awake and gets awake and onEnable, while
    // "o" woke earlier and gets onEnable alone. Both happen inside the calls, before any step.
    EXPECT_EQ(j, (Journal{"c:awake", "c:onEnable", "o:onEnable"}));

    j.clear();
    engine_.step(0.1f);
    // The phases run across all behaviours, not object by object: both starts come first, then
    // both updates, then both lateUpdates. A start may therefore rely on no update having run yet
    // in this frame for the behaviours that start with it.
    EXPECT_EQ(
        j, (Journal{"c:start", "o:start", "c:update", "o:update", "c:lateUpdate", "o:lateUpdate"}));
    EXPECT_TRUE(r->isActiveAndEnabled());
}

TEST_F(LifecycleTest, BehaviourAddedDuringUpdateStartsBeforeItsFirstUpdate) {
    Journal& j = journal_;
    GameObject* go = GameObject::create("spawner");
    auto* spawner = go->addComponent<Recorder>(j, "s");
    // The find() guard makes the spawn happen in the first frame only. Without it each update
    // would add another "n" and the expected list would not hold.
    spawner->onUpdate = [&] {
        if (!GameObject::find("spawned"))
            GameObject::create("spawned")->addComponent<Recorder>(j, "n");
    };
    engine_.step(0.1f);
    engine_.step(0.1f);
    // In frame one "n" wakes in the middle of the update phase, yet gets neither update nor
    // lateUpdate there, because its start has not run. Frame two pays the start before "s:update",
    // and from then on "n" takes part in both phases.
    EXPECT_EQ(j, (Journal{"s:awake", "s:onEnable", "s:start", "s:update", "n:awake", "n:onEnable",
                          "s:lateUpdate", "n:start", "s:update", "n:update", "s:lateUpdate",
                          "n:lateUpdate"}));
}

TEST_F(LifecycleTest, DestroyFromAnUpdateIsDeferredAndSkipsTheVictim) {
    Journal& j = journal_;
    GameObject* killer = GameObject::create("killer");
    GameObject* victim = GameObject::create("victim");
    GameObject* child = GameObject::create("child", &victim->transform());
    auto* k = killer->addComponent<Recorder>(j, "k");
    victim->addComponent<Recorder>(j, "v");
    child->addComponent<Recorder>(j, "c");
    // Handles are taken because the raw pointers dangle once the objects are freed. After the
    // frame only the handles can still be asked whether the objects exist.
    engine::Handle<GameObject> victimRef(victim);
    engine::Handle<GameObject> childRef(child);
    engine_.step(0.1f);

    j.clear();
    // The hook is set after a first full frame, so every start has already run and the journal
    // below shows only the frame with the destroy.
    k->onUpdate = [&] {
        // destroy() marks the object at once but frees it at the end of the frame. Between the
        // two, the pointer stays usable while alive() and find() already treat the object as gone.
        engine::destroy(victim);
        // Still there for the rest of the frame, but counted as gone.
        EXPECT_EQ(victim->name(), "victim");
        EXPECT_TRUE(victim->isDestroyed());
        EXPECT_FALSE(victimRef.alive());
        EXPECT_EQ(victimRef.getEvenIfDestroyed(), victim);
        EXPECT_EQ(GameObject::find("victim"), nullptr);
    };
    engine_.step(0.1f);
    // Neither "v" nor "c" updates, although both come after the killer in this frame; the mark on
    // the parent covers its child. At the end of the frame the whole subtree is disabled before
    // any part of it gets onDestroy, with the parent ahead of the child.
    EXPECT_EQ(j, (Journal{"k:update", "k:lateUpdate", "v:onDisable", "c:onDisable", "v:onDestroy",
                          "c:onDestroy"}));
    EXPECT_EQ(victimRef.getEvenIfDestroyed(), nullptr);
    EXPECT_EQ(childRef.getEvenIfDestroyed(), nullptr);
    EXPECT_EQ(engine_.objectCount(), 1u);

    // A component added by a dying object's onDestroy never starts a life it cannot finish.
    GameObject* last = GameObject::create("last");
    auto* l = last->addComponent<Recorder>(j, "l");
    // The callback runs while "last" is being torn down, so the new component is added to an
    // object already marked destroyed. It must get no awake, since no onDestroy would follow to
    // match it.
    l->onDestroyed = [&] {
        last->addComponent<Recorder>(j, "late");
        EXPECT_TRUE(last->getComponents<Recorder>().empty());  // counted as gone like l
    };
    j.clear();
    engine::destroyImmediate(last);
    EXPECT_EQ(j, (Journal{"l:onDisable", "l:onDestroy"}));  // nothing from "late"
    EXPECT_EQ(engine_.objectCount(), 1u);
}

TEST_F(LifecycleTest, ImmediateDestroyInsideUpdatesKeepsTheLoopSound) {
    Journal& j = journal_;
    GameObject* a = GameObject::create("a");
    GameObject* b = GameObject::create("b");
    GameObject* c = GameObject::create("c");
    auto* ra = a->addComponent<Recorder>(j, "a");
    b->addComponent<Recorder>(j, "b");
    auto* rc = c->addComponent<Recorder>(j, "c");
    engine_.step(0.1f);

    j.clear();
    // The hook on "a" runs again in the second step, when "b" has been freed. The handle then
    // yields null and the destroy is skipped; a captured raw pointer would dangle.
    engine::Handle<GameObject> bRef(b);
    ra->onUpdate = [&] {  // someone later in the list
        if (GameObject* alive = bRef.get()) engine::destroyImmediate(alive);
    };
    rc->onUpdate = [&] { engine::destroyImmediate(c); };  // itself; must not touch `this` after
    engine_.step(0.1f);
    // "b" is removed after "a:update" but before its own turn, so it never updates in this frame.
    // "c" has its entry written before its hook destroys it, then loses its lateUpdate. Only "a"
    // is left for the late phase.
    EXPECT_EQ(j, (Journal{"a:update", "b:onDisable", "b:onDestroy", "c:update", "c:onDisable",
                          "c:onDestroy", "a:lateUpdate"}));
    // A second frame checks that the loop holds no leftover entry for "b" or "c" after both were
    // removed while it was running.
    engine_.step(0.1f);
    EXPECT_EQ(engine_.objectCount(), 1u);
}

TEST_F(LifecycleTest, DelayedDestroyAndComponentDestroy) {
    Journal& j = journal_;
    GameObject* go = GameObject::create("go");
    auto* r1 = go->addComponent<Recorder>(j, "r1");
    go->addComponent<Recorder>(j, "r2");
    // Destroying a component removes that component alone; its object and the sibling "r2" stay.
    // The object itself is given a full second, so the next frame must take only "r1".
    engine::destroy(r1);
    engine::destroy(go, 1.0f);
    engine_.step(0.1f);
    EXPECT_EQ(go->componentCount(), 1u);
    EXPECT_NE(std::find(j.begin(), j.end(), "r1:onDestroy"), j.end());

    engine_.time().setTimeScale(0.0f);  // delayed destroys run on scaled time
    run(2.0f);
    EXPECT_EQ(engine_.objectCount(), 1u);
    engine_.time().setTimeScale(1.0f);
    // The scaled clock stood at 0.1 throughout the pause. One more second brings it to about 1.1,
    // past the 1.0 at which the object is due.
    run(1.0f);
    EXPECT_EQ(engine_.objectCount(), 0u);
    EXPECT_EQ(j.back(), "r2:onDestroy");
}

// ---- errors and events --------------------------------------------------------------------------

TEST_F(LifecycleTest, AnExceptionInOneUpdateIsLoggedAndTheOthersGoOn) {
    engine::LogCapture log;
    Journal& j = journal_;
    auto* bad = GameObject::create("bad")->addComponent<Recorder>(j, "bad");
    GameObject::create("good")->addComponent<Recorder>(j, "good");
    // "bad" was added first, so its update throws before "good" has had its turn. The entry
    // "good:update" therefore proves that the loop carried on past the throw.
    bad->onUpdate = [] { throw std::runtime_error("cat fell off the board"); };
    engine_.step(0.1f);
    EXPECT_EQ(log.count(engine::LogKind::Exception), 1u);
    EXPECT_TRUE(log.contains("cat fell off the board"));
    EXPECT_NE(std::find(j.begin(), j.end(), "good:update"), j.end());
    // The throw costs the behaviour the rest of that one call and nothing else: it still gets its
    // lateUpdate in the same frame.
    EXPECT_NE(std::find(j.begin(), j.end(), "bad:lateUpdate"), j.end());
}

// Game code may throw anything, not only std::exception; no entry point lets it out of step().
TEST_F(LifecycleTest, ValuesThatAreNoStdExceptionAreLoggedAtEveryEntryPoint) {
    struct Thrower : Behaviour {
        int* updates = nullptr;
        void update() override {
            // Counted before the throw, so the test can see that update was called even though it
            // never returns normally.
            ++*updates;
            throw 1;
        }
        void onApplicationPause(bool) override { throw 2; }
    };
    engine::LogCapture log;
    int updates = 0;
    auto* t = GameObject::create("thrower")->addComponent<Thrower>();
    t->updates = &updates;
    int afterHook = 0;
    engine_.addFrameHook(engine::FramePhase::Update, [] { throw 3; });
    // Added after the throwing hook in the same phase, so it counts only if the engine goes on to
    // the next hook after an exception.
    engine_.addFrameHook(engine::FramePhase::Update, [&] { ++afterHook; });
    // With a delay of 0 the call falls due in the next step, which puts its exception among those
    // counted below.
    t->invoke([] { throw 4; }, 0);
    auto& scenes = engine_.scenes();
    scenes.registerScene("Odd", [](engine::Scene&) { throw 5; });
    scenes.subscribeSceneLoaded([](engine::Scene&, engine::LoadSceneMode) { throw 6; });
    scenes.loadScene("Odd", engine::LoadSceneMode::Additive);

    ASSERT_NO_THROW(engine_.step(0.1f));
    ASSERT_NO_THROW(engine_.applicationPaused(true));
    // The first step accounts for five of these and applicationPaused for the sixth. The count has
    // to be read before the second step, where the update and the hook throw again.
    EXPECT_EQ(log.count(engine::LogKind::Exception),
              6u);  // update, hook, invoke, build, listen, pause
    EXPECT_TRUE(log.contains("unknown exception"));
    ASSERT_NO_THROW(engine_.step(0.1f));
    // One call for each of the two steps: a behaviour that threw is not switched off.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(afterHook, 2);
    // The scene stays loaded although its builder threw, so whatever the builder had made up to
    // then remains in it.
    EXPECT_NE(scenes.sceneByName("Odd"), nullptr);
}

TEST_F(LifecycleTest, ApplicationEventsReachActiveEnabledBehaviours) {
    struct Listener : Behaviour {
        // Has no value until make() sets it, so no application event may be sent before that.
        std::vector<std::string>* j;
        std::string name;
        void onApplicationPause(bool paused) override {
            j->push_back(name + (paused ? ":pause" : ":resume"));
        }
        void onApplicationQuit() override { j->push_back(name + ":quit"); }
    };
    Journal& j = journal_;
    auto make = [&](const char* name) {
        auto* l = GameObject::create(name)->addComponent<Listener>();
        l->j = &j;
        l->name = name;
        return l;
    };
    make("on");
    // Made active like the others and switched off afterwards. This covers a disabled behaviour,
    // and the next line one whose object is inactive; both must miss all three events.
    make("off")->setEnabled(false);
    make("hidden")->gameObject().setActive(false);
    engine_.applicationPaused(true);
    engine_.applicationPaused(false);
    engine_.applicationQuit();
    EXPECT_EQ(j, (Journal{"on:pause", "on:resume", "on:quit"}));
}

// ---- the one engine -----------------------------------------------------------------------------

TEST(EngineInstanceTest, TheNewestEngineIsTheInstanceUntilItGoes) {
    engine::ManualClock clock;
    // Declared before the engines and after the clock, so that on the way out the engines go
    // first, then the installation, and the clock it points to last.
    enginetest::ClockInstall install(&clock);
    engine::Engine outer;
    EXPECT_EQ(&engine::Engine::instance(), &outer);
    {
        engine::Engine inner;
        EXPECT_EQ(&engine::Engine::instance(), &inner);
        // create() names no engine, so the object lands in the current instance. The counts below
        // show that it joined the inner engine and not the outer one.
        GameObject* go = GameObject::create("inner");
        EXPECT_EQ(&go->engine(), &inner);
        EXPECT_EQ(inner.objectCount(), 1u);
        EXPECT_EQ(outer.objectCount(), 0u);
    }
    EXPECT_EQ(&engine::Engine::instance(), &outer);
}

// ---- delayed calls ------------------------------------------------------------------------------

class Plain : public Behaviour {};

TEST_F(LifecycleTest, InvokeAndInvokeRepeatingFollowScaledTime) {
    GameObject* go = GameObject::create("timer");
    auto* b = go->addComponent<Plain>();
    int once = 0, ticks = 0;
    b->invoke([&] { ++once; }, 1.5f);
    // The first tick comes after 1.0 second and the next ones 0.5 apart: 1.0, 1.5, 2.0, 2.5, 3.0.
    b->invokeRepeating([&] { ++ticks; }, 1.0f, 0.5f);

    struct Point {
        float until;  // seconds of play so far
        int once, ticks;
    };
    const Point points[] = {{0.9f, 0, 0}, {1.0f, 0, 1}, {1.5f, 1, 2}, {3.0f, 1, 5}};
    float elapsed = 0;
    for (const Point& p : points) {
        // run() takes a duration while the table holds totals, so only the difference is played:
        // 0.9 seconds, then 0.1, 0.5 and 1.5.
        run(p.until - elapsed);
        elapsed = p.until;
        EXPECT_EQ(once, p.once) << p.until;
        EXPECT_EQ(ticks, p.ticks) << p.until;
    }

    engine_.time().setTimeScale(0);
    run(5.0f);
    EXPECT_EQ(ticks, 5);
    engine_.time().setTimeScale(1);
    engine_.step(2.0f);  // one long frame catches up every period
    // Play goes from 3.0 to 5.0 in a single frame, and the ticks due at 3.5, 4.0, 4.5 and 5.0 all
    // run in it: 5 + 4 = 9.
    EXPECT_EQ(ticks, 9);

    // Only the repeating call is still pending, since the single one ran at 1.5. Cancelling
    // without an id clears it.
    EXPECT_TRUE(b->isInvoking());
    b->cancelInvoke();
    EXPECT_FALSE(b->isInvoking());
    run(2.0f);
    EXPECT_EQ(ticks, 9);
}

TEST_F(LifecycleTest, InvokesEndWithTheirOwnerAndCanCancelThemselves) {
    engine::LogCapture log;
    GameObject* go = GameObject::create("timer");
    auto* b = go->addComponent<Plain>();
    int ticks = 0;
    // Declared ahead of the call so that the lambda can capture it by reference. It is read on the
    // third tick, long after the assignment.
    engine::Behaviour::InvokeId id = 0;
    id = b->invokeRepeating(
        [&] {
            if (++ticks == 3) b->cancelInvoke(id);
        },
        0.0f, 0.1f);
    // A full second at a period of 0.1 would leave room for far more than three ticks, so the
    // count stops at 3 only if the cancel from inside the call works.
    run(1.0f);
    EXPECT_EQ(ticks, 3);

    int late = 0;
    b->invoke([&] { ++late; }, 0.5f);
    // The call is due in 0.5 seconds, but its owner goes at the end of the next frame and takes
    // the pending call along.
    engine::destroy(go);
    run(1.0f);
    EXPECT_EQ(late, 0);

    auto* c = GameObject::create("c")->addComponent<Plain>();
    EXPECT_EQ(c->invokeRepeating([] {}, 1.0f, 0.0f), 0u);  // a rate of 0 would never end
    // The capture spans the whole test, so a count of one also says that cancelling and destroying
    // above logged no error.
    EXPECT_EQ(log.count(engine::LogKind::Error), 1u);
}

// ---- frame hooks --------------------------------------------------------------------------------

TEST_F(LifecycleTest, FrameHooksRunAtTheirPhase) {
    Journal& j = journal_;
    GameObject::create("b")->addComponent<Recorder>(j, "b");
    // This frame uses up the start of "b", so the frame compared below holds only what recurs each
    // frame.
    engine_.step(0.1f);
    j.clear();
    using engine::FramePhase;
    engine::Engine::HookId early = 0;
    // The id is captured by reference because it is known only after addFrameHook returns. The
    // engine must cope with the hook being removed while its own function is still running.
    early = engine_.addFrameHook(FramePhase::EarlyUpdate, [&] {
        j.push_back("early");
        engine_.removeFrameHook(early);  // removing itself while it runs
    });
    engine_.addFrameHook(FramePhase::Update, [&] { j.push_back("hook:update"); });
    engine_.addFrameHook(FramePhase::Animation, [&] { j.push_back("animation"); });
    engine_.addFrameHook(FramePhase::LateUpdate, [&] { j.push_back("hook:late"); });
    // This hook lengthens the list of the very phase that is running. Each step adds one more
    // empty hook, which leaves no trace in the journal.
    engine_.addFrameHook(FramePhase::EndOfFrame, [&] {
        j.push_back("end");
        engine_.addFrameHook(FramePhase::EndOfFrame, [] {});  // adding while they run
    });
    engine_.step(0.1f);
    // Within a phase the behaviours go before the hooks: "b:update" precedes "hook:update" and
    // "b:lateUpdate" precedes "hook:late". The animation phase lies between the two.
    EXPECT_EQ(j, (Journal{"early", "b:update", "hook:update", "animation", "b:lateUpdate",
                          "hook:late", "end"}));
    j.clear();
    engine_.step(0.1f);
    // With the early hook gone after its single run, the behaviour's update is the first entry.
    EXPECT_EQ(j.front(), "b:update");
}

}  // namespace
