// Tests engine/tween/Tween.h: eases, loops, delays, time modes, control, sequences and the end
// of tweens whose target object goes away.
//
// Sections: playing, time and control, sequences, targets that go away.
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/log/Log.h"
#include "tests/engine/core/EngineFixture.h"

namespace {

using engine::Ease;
using engine::GameObject;
using engine::LoopType;
using engine::Transform;
using engine::Tween;
using engine::Vec3;
namespace tween = engine::tween;
using enginetest::EngineTest;

// Plays tweens on a test engine one frame at a time and compares the driven values with
// hand-worked numbers at chosen moments. Setters and callbacks write into locals or transforms,
// which the checks then read. The times handed to the stepping helper are points on the engine's
// unscaled clock, not lengths: after a stop at 1.5, asking for 2.0 plays half a second more. They
// must therefore rise through a test, and stepping still ends while the time scale is 0.
class TweenTest : public EngineTest {
protected:
    // Steps until `seconds` of play have passed since the test began.
    void to(double seconds) {
        while (engine_.time().unscaledTime() + 1e-6 < seconds) frame(0.05f);
    }
};

// ---- playing ------------------------------------------------------------------------------------

TEST(EaseTest, CurvesHitTheirKnownPoints) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // The quadratic curves can be worked by hand: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and
    // InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125, mirrored to 0.875 at 0.75.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},     {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 1.0f, 1.0f},    {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.5f, 0.5f},  {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutBack, 0.0f, 0.0f},    {Ease::OutBack, 1.0f, 1.0f},
        {Ease::OutBack, 0.5f, 1.0877f},  // overshoots before settling
        {Ease::Linear, 1.7f, 1.0f},      // clamped
    };
    for (const Case& c : cases)
        EXPECT_NEAR(engine::evaluateEase(c.ease, c.t), c.expected, 1e-3)
            << static_cast<int>(c.ease) << " at " << c.t;
}

TEST_F(TweenTest, YoyoAndRestartLoopsAtChosenTimes) {
    // -1 lies outside the 0 to 10 range, so a setter that never ran can't pass for a tween at its
    // start.
    float yoyo = -1, restart = -1, endless = -1;
    tween::value(0, 10, 1.0f, [&](float v) { yoyo = v; })
        .setEase(Ease::Linear)
        .setLoops(3, LoopType::Yoyo);
    tween::value(0, 10, 1.0f, [&](float v) { restart = v; })
        .setEase(Ease::Linear)
        .setLoops(2, LoopType::Restart);
    tween::value(0, 10, 1.0f, [&](float v) { endless = v; })
        .setEase(Ease::Linear)
        .setLoops(-1, LoopType::Yoyo);
    struct Point {
        double at;
        float yoyo, restart, endless;
    };
    // At 1.25 s the tweens are a quarter into their second loop: yoyo runs back and shows 10 - 2.5
    // = 7.5, restart shows 2.5 again. By 2.5 s restart has ended after two loops and holds 10; by
    // 3.5 s yoyo has too, while the endless one is on its way back through 5.
    const Point points[] = {
        {0.25, 2.5f, 2.5f, 2.5f}, {1.25, 7.5f, 2.5f, 7.5f},  {1.75, 2.5f, 7.5f, 2.5f},
        {2.5, 5.0f, 10.0f, 5.0f}, {3.5, 10.0f, 10.0f, 5.0f}, {4.25, 10.0f, 10.0f, 2.5f},
    };
    for (const Point& p : points) {
        to(p.at);
        EXPECT_NEAR(yoyo, p.yoyo, 1e-3) << p.at;
        EXPECT_NEAR(restart, p.restart, 1e-3) << p.at;
        EXPECT_NEAR(endless, p.endless, 1e-3) << p.at;
    }
    EXPECT_EQ(engine::TweenManager::of(engine_).activeCount(), 1u);  // only the endless one
}

TEST_F(TweenTest, MovesWithDelayEaseAndOneCompletion) {
    GameObject* cat = GameObject::create("cat");
    cat->transform().setLocalPosition({0, 0, 0});
    int done = 0;
    // No ease is set here, so the numbers below rest on the default. With the delay the move spans
    // 0.5 s to 1.5 s.
    Tween t = tween::localMove(cat->transform(), {100, 0, 0}, 1.0f).setDelay(0.5f).onComplete([&] {
        ++done;
    });
    to(0.45);
    EXPECT_FLOAT_EQ(cat->transform().localPosition().x, 0);
    cat->transform().setLocalPosition({20, 0, 0});  // the start is taken when it starts moving
    to(1.0);
    // Half a second of play has passed since the delay ended, and OutQuad at 0.5 gives 0.75: 20 +
    // 80 * 0.75 = 80.
    EXPECT_NEAR(cat->transform().localPosition().x, 20 + 80 * 0.75f, 1e-2);  // out-quad at half
    to(2.0);
    EXPECT_FLOAT_EQ(cat->transform().localPosition().x, 100);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(t.isActive());  // auto-killed
    to(3.0);
    EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, EachKindDrivesItsProperty) {
    GameObject* parent = GameObject::create("parent");
    // The parent sits off the origin, so a local tween that mixed in world coordinates would miss
    // the numbers below.
    parent->transform().setLocalPosition({10, 10, 0});
    GameObject* cat = GameObject::create("cat", &parent->transform());
    Transform& t = cat->transform();
    t.setLocalPosition({1, 2, 3});
    t.setLocalRotationZ(30);
    GameObject* other = GameObject::create("other");

    tween::localMoveY(t, 50, 1).setEase(Ease::Linear);
    // Relative adds to the angle at the start: 30 + 90 ends at 120 and passes 75 halfway.
    tween::localRotate(t, 90, 1, engine::RotateMode::Relative).setEase(Ease::Linear);
    tween::scale(t, 2.0f, 1).setEase(Ease::Linear);
    tween::move(other->transform(), {-4, 8, 0}, 1).setEase(Ease::Linear);
    tween::rotate(other->transform(), 45, 1).setEase(Ease::Linear);
    to(0.5);
    EXPECT_NEAR(t.localPosition().y, 26, 1e-3);
    EXPECT_FLOAT_EQ(t.localPosition().x, 1);  // other axes untouched
    EXPECT_FLOAT_EQ(t.localPosition().z, 3);
    EXPECT_NEAR(t.localRotationZ(), 75, 1e-3);
    EXPECT_NEAR(t.localScale().x, 1.5f, 1e-3);
    to(1.0);
    EXPECT_NEAR(t.localRotationZ(), 120, 1e-3);
    EXPECT_NEAR(other->transform().position().y, 8, 1e-3);
    EXPECT_NEAR(other->transform().rotationZ(), 45, 1e-3);
    EXPECT_EQ(t.localScale(), (Vec3{2, 2, 2}));
}

TEST_F(TweenTest, FinishesOnTheFrameThatReachesItsEnd) {
    struct Case {
        float duration, dt;
        int frames;
    };
    // Float frame times add up a hair short of these ends.
    for (const Case c : {Case{0.2f, 0.01f, 20}, Case{0.3f, 0.1f, 3}, Case{1.0f, 1.0f / 60, 60}}) {
        Tween t = tween::value(0, 1, c.duration, [](float) {}).setAutoKill(false);
        // Stops one frame short: after 19 frames of 0.01 s a 0.2 s tween must still run, and the
        // 20th must finish it. Any slack for rounding thus has to stay below one frame.
        for (int i = 0; i < c.frames - 1; ++i) engine_.step(c.dt);
        EXPECT_FALSE(t.isComplete()) << c.duration;
        engine_.step(c.dt);
        EXPECT_TRUE(t.isComplete()) << c.duration;
        t.kill();
    }
}

TEST_F(TweenTest, TweensOfNoLengthLandOnTheirEndEvenWhenLoopingForever) {
    struct Case {
        float duration;
        int loops;
        LoopType type;
    };
    // Ordered comparisons with NaN are false, so a plain test for a length at or below zero would
    // let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : {Case{0, 1, LoopType::Restart}, Case{0, -1, LoopType::Restart},
                         Case{0, -1, LoopType::Yoyo}, Case{-1, -1, LoopType::Restart},
                         Case{nan, -1, LoopType::Yoyo}, Case{nan, 3, LoopType::Restart}}) {
        GameObject* go = GameObject::create("cat");
        // With -1 loops a tween normally never ends; without a length it must still finish in one
        // step, and at 30 even when its loops are yoyo.
        Tween t = tween::localMoveX(go->transform(), 30, c.duration).setLoops(c.loops, c.type);
        engine_.time().setTimeScale(0);  // frames of no scaled time: 0 s into a 0 s loop
        engine_.step(0.1f);
        EXPECT_FLOAT_EQ(go->transform().localPosition().x, 30) << c.duration << " " << c.loops;
        EXPECT_FALSE(t.isActive()) << c.duration << " " << c.loops;
        engine_.time().setTimeScale(1);
        engine::destroyImmediate(go);
    }
}

TEST_F(TweenTest, ACompletionCallbackMayGiveItsTweenTheNextOne) {
    GameObject* go = GameObject::create("cat");
    std::vector<int> heard;
    Tween t = tween::localMoveX(go->transform(), 10, 0.1f).setAutoKill(false);
    // The callback holds its own copy of the handle, which refers to the same tween. Setting the
    // new callback replaces the one now running, whose captures are still needed for the restart
    // after it, so they have to stay alive until it returns.
    t.onComplete([&heard, t]() mutable {
        heard.push_back(1);
        t.onComplete([&heard] { heard.push_back(2); });  // replaces the running callback
        t.restart();
    });
    for (int i = 0; i < 6; ++i) frame(0.05f);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));  // the second one does not restart
    EXPECT_TRUE(t.isComplete());
    EXPECT_FLOAT_EQ(go->transform().localPosition().x, 10);
}

TEST_F(TweenTest, AThrowingSetterEndsOnlyItsOwnTween) {
    engine::LogCapture log;
    float before = 0, after = 0;
    // One working tween is made before the throwing ones and one after, so a failure that cut the
    // frame's update short would leave a value below 1.
    Tween ok1 = tween::value(0, 1, 0.5f, [&](float v) { before = v; });
    Tween bad = tween::value(0, 1, 0.5f, [](float) { throw std::runtime_error("bad bar"); });
    // Throws an int, which a handler for std::exception alone would miss, and only past the
    // halfway value, after some good frames. The step belongs to a sequence, so the whole sequence
    // has to end.
    Tween inSequence = tween::sequence().append(tween::value(0, 1, 0.5f, [](float v) {
        if (v > 0.5f) throw 7;
    }));
    Tween ok2 = tween::value(0, 1, 0.5f, [&](float v) { after = v; });
    to(1.0);
    EXPECT_FLOAT_EQ(before, 1);
    EXPECT_FLOAT_EQ(after, 1);
    EXPECT_FALSE(bad.isActive());
    EXPECT_FALSE(inSequence.isActive());
    EXPECT_EQ(log.count(engine::LogKind::Exception), 2u);  // once each, not once a frame
    EXPECT_TRUE(log.contains("bad bar"));
}

// ---- time and control ---------------------------------------------------------------------------

TEST_F(TweenTest, ScaledTweensPauseWithTimeUnscaledOnesDoNot) {
    float scaled = 0, unscaled = 0;
    tween::value(0, 1, 1, [&](float v) { scaled = v; }).setEase(Ease::Linear);
    tween::value(0, 1, 1, [&](float v) { unscaled = v; }).setEase(Ease::Linear).setUnscaled();
    engine_.time().setTimeScale(0);
    // Stepping goes by unscaled time, so it gets to 0.5 although scaled time stands still.
    to(0.5);
    EXPECT_FLOAT_EQ(scaled, 0);
    EXPECT_NEAR(unscaled, 0.5f, 1e-3);
}

TEST_F(TweenTest, PausePlayRestartAndKill) {
    float v = 0;
    int done = 0;
    Tween t = tween::value(0, 10, 1, [&](float x) { v = x; })
                  .setEase(Ease::Linear)
                  .setAutoKill(false)
                  .onComplete([&] { ++done; });
    to(0.5);
    t.pause();
    EXPECT_FALSE(t.isPlaying());
    to(1.5);
    EXPECT_NEAR(v, 5, 1e-3);
    // Play resumes from 5, where the pause left it: the second spent paused doesn't count, and the
    // remaining half second ends at 2.0.
    t.play();
    to(2.0);
    EXPECT_NEAR(v, 10, 1e-3);
    EXPECT_TRUE(t.isComplete());
    EXPECT_TRUE(t.isActive());  // auto-kill off: kept for a restart

    t.restart();
    EXPECT_FLOAT_EQ(v, 0);
    to(2.5);
    EXPECT_NEAR(v, 5, 1e-3);
    // With true, kill first jumps to the end value and raises the completion, hence the second
    // count in done; the first came from the full play.
    t.kill(true);
    EXPECT_FLOAT_EQ(v, 10);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(t.isActive());
    t.restart();  // a killed tween stays killed
    to(3.0);
    EXPECT_FLOAT_EQ(v, 10);

    Tween quiet = tween::value(0, 10, 1, [&](float x) { v = x; });
    to(3.5);
    quiet.kill();
    const float at = v;
    to(4.5);
    EXPECT_FLOAT_EQ(v, at);
}

// ---- sequences ----------------------------------------------------------------------------------

TEST_F(TweenTest, SequencesAppendJoinWaitAndCallBack) {
    GameObject* box = GameObject::create("box");
    Transform& t = box->transform();
    std::vector<std::string> calls;
    engine::Sequence s = tween::sequence();
    // Join starts its tween together with the one appended before it. The move along x fills 0 to
    // 1 s with the scale in its first half, the wait and the callback end at 1.5 s, and the move
    // along y fills 1.5 to 2.5 s.
    s.append(tween::localMoveX(t, 10, 1).setEase(Ease::Linear))
        .join(tween::scale(t, 3.0f, 0.5f).setEase(Ease::Linear))
        .appendInterval(0.5f)
        .appendCallback([&] { calls.push_back("mid"); })
        .append(tween::localMoveY(t, 4, 1).setEase(Ease::Linear))
        .onComplete([&] { calls.push_back("end"); });
    EXPECT_FLOAT_EQ(s.duration(), 2.5f);

    struct Point {
        double at;
        float x, y, scale;
        size_t calls;
    };
    // At 0.25 s the scale is halfway from 1 to 3. 1.45 s lies just before the callback's time;
    // 1.75 s is a quarter into the move to y = 4.
    const Point points[] = {
        {0.25, 2.5f, 0, 2, 0}, {0.75, 7.5f, 0, 3, 0}, {1.45, 10, 0, 3, 0},
        {1.75, 10, 1, 3, 1},   {3.0, 10, 4, 3, 2},
    };
    for (const Point& p : points) {
        to(p.at);
        EXPECT_NEAR(t.localPosition().x, p.x, 1e-3) << p.at;
        EXPECT_NEAR(t.localPosition().y, p.y, 1e-3) << p.at;
        EXPECT_NEAR(t.localScale().x, p.scale, 1e-3) << p.at;
        EXPECT_EQ(calls.size(), p.calls) << p.at;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"mid", "end"}));
    EXPECT_FALSE(s.isActive());
    EXPECT_EQ(engine::TweenManager::of(engine_).activeCount(), 0u);
}

TEST_F(TweenTest, LoopingSequenceRunsItsCallbacksEveryLoop) {
    int calls = 0;
    float v = 0;
    // The callback sits at time 0 of a 1 s loop, so it runs when each loop begins. The handle
    // isn't kept; the sequence plays on without it.
    tween::sequence()
        .appendCallback([&] { ++calls; })
        .append(tween::value(0, 1, 1, [&](float x) { v = x; }).setEase(Ease::Linear))
        .setLoops(3, LoopType::Restart);
    to(0.5);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(v, 0.5f, 1e-3);
    to(1.5);
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(v, 0.5f, 1e-3);
    to(4.0);
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(v, 1);
}

TEST_F(TweenTest, RestartedSequenceRewindsLaterStepsOfTheSameValueWithoutSnapping) {
    GameObject* box = GameObject::create("box");
    Transform& t = box->transform();
    engine::Sequence s = tween::sequence();
    s.append(tween::localMoveX(t, 10, 1).setEase(Ease::Linear))
        .append(tween::localMoveX(t, 20, 1).setEase(Ease::Linear))
        .setAutoKill(false);
    to(2.5);
    EXPECT_FLOAT_EQ(t.localPosition().x, 20);
    s.restart();
    // Both steps have written x by now. Rewinding has to leave the first step's start in place,
    // since the second step's own start would put x at 10.
    EXPECT_FLOAT_EQ(t.localPosition().x, 0);
    // Both steps drive x: the first must hold it while the second waits for its turn.
    const double start = engine_.time().unscaledTime();
    // These times count from the restart, so the clock reading is added to make them absolute.
    // 0.95 is close to the handover at 1.0.
    for (const auto& [at, x] : {std::pair{0.5, 5.0f}, {0.95, 9.5f}, {1.5, 15.0f}, {2.5, 20.0f}}) {
        to(start + at);
        EXPECT_NEAR(t.localPosition().x, x, 1e-3) << at;
    }
}

// ---- targets that go away -----------------------------------------------------------------------

class FadedPicture : public engine::Behaviour, public engine::AlphaTarget {
public:
    float alpha() const override { return alpha_; }
    void setAlpha(float a) override { alpha_ = a; }

private:
    float alpha_ = 1;
};

TEST_F(TweenTest, DestroyingTheTargetEndsItsTweensQuietly) {
    GameObject* cat = GameObject::create("cat");
    GameObject* pic = GameObject::create("picture");
    auto* faded = pic->addComponent<FadedPicture>();
    int done = 0;
    Tween move = tween::localMove(cat->transform(), {5, 5, 0}, 1).onComplete([&] { ++done; });
    Tween fade = tween::fade(*faded, 0, 1).onComplete([&] { ++done; });
    engine::Sequence seq = tween::sequence();
    seq.append(tween::scale(cat->transform(), 2.0f, 1));
    to(0.5);
    EXPECT_LT(faded->alpha(), 1);

    engine::destroy(cat);
    engine::destroy(pic);
    to(2.0);  // the transforms are freed; the tweens must not touch them
    EXPECT_FALSE(move.isActive());
    EXPECT_FALSE(fade.isActive());
    // A tween ended by destruction is not completed, so neither callback may run.
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(seq.isActive());  // ran to its end without touching the freed transform

    // Explicit links and kills by object behave the same.
    GameObject* owner = GameObject::create("owner");
    float v = 0;
    // A plain value tween has no object whose end could stop it; the link gives it one.
    Tween linked = tween::value(0, 1, 1, [&](float x) { v = x; }).setLink(owner);
    GameObject* dog = GameObject::create("dog");
    tween::localMoveX(dog->transform(), 9, 1);
    tween::scale(dog->transform(), 9.0f, 1);
    // One tween drives the dog's position and one its scale; the call returns how many it ended.
    // No frame has run since they began, so x is still 0 below.
    EXPECT_EQ(tween::killTweensOf(*dog), 2);
    engine::destroyImmediate(owner);
    to(3.0);
    EXPECT_FALSE(linked.isActive());
    EXPECT_FLOAT_EQ(v, 0);
    EXPECT_FLOAT_EQ(dog->transform().localPosition().x, 0);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    float a = 0, b = 0;
    Tween second;
    // The callback captures both handles by reference. It runs in a later frame, when first has
    // been assigned, and there it starts one tween and kills the one that is just completing.
    Tween first = tween::value(0, 1, 0.5f, [&](float x) { a = x; }).onComplete([&] {
        second = tween::value(0, 1, 0.5f, [&](float x) { b = x; }).setEase(Ease::Linear);
        first.kill();
    });
    to(0.5);
    EXPECT_FLOAT_EQ(a, 1);
    to(0.8);
    EXPECT_GT(b, 0);
    to(1.2);
    EXPECT_FLOAT_EQ(b, 1);
}

}  // namespace
