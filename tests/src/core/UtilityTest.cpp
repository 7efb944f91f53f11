// Tests src/core/Utility.h: the general runner across scene changes and the result and error
// rules of ResultRoutine.
#include "src/core/Utility.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/log/Log.h"
#include "tests/engine/core/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::NextFrame;
using engine::Routine;
using engine::WaitForSeconds;

// The virtual destructor makes the type polymorphic, so that a pointer to Sprite can stand in for
// the Asset a test asks for.
struct Asset {
    virtual ~Asset() = default;
};
struct Sprite : Asset {
    explicit Sprite(int id_) : id(id_) {}
    int id;
};

// The two scenes are empty; they exist so that the last test can load one after the other and have
// the first one's objects destroyed.
class UtilityTest : public enginetest::EngineTest {
protected:
    UtilityTest() {
        engine_.scenes().registerScene("Update", [](engine::Scene&) {});
        engine_.scenes().registerScene("Main", [](engine::Scene&) {});
    }
};

Routine waitsThenYields(std::shared_ptr<Sprite> sprite, int& resumedAfter) {
    co_await WaitForSeconds{0.5f};
    co_yield sprite;
    ++resumedAfter;  // never: the wrapper stops at the first T
}

TEST_F(UtilityTest, AWaitThenTheObjectGivesNullFirstAndTheObjectAtTheEnd) {
    auto sprite = std::make_shared<Sprite>(7);
    int resumedAfter = 0;
    // The inner routine yields a Sprite pointer while the result type is its base, so the wrapper
    // has to recognise the derived pointer.
    auto r = Utility::StartResult<std::shared_ptr<Asset>>(waitsThenYields(sprite, resumedAfter));
    EXPECT_EQ(r.Result(), nullptr);
    EXPECT_FALSE(r.IsDone());
    // The wait lasts 0.5 s: 0.4 s is still short of it, and the further 0.2 s passes it.
    run(0.4f);
    EXPECT_EQ(r.Result(), nullptr);
    run(0.2f);
    EXPECT_TRUE(r.IsDone());
    ASSERT_NE(r.Result(), nullptr);
    EXPECT_EQ(std::static_pointer_cast<Sprite>(r.Result())->id, 7);  // derived counts as a T
    // The extra second gives the inner routine time to go on past its yield if anything were still
    // resuming it.
    run(1.0f);
    EXPECT_EQ(resumedAfter, 0);
}

Routine yieldsTheWaitThenTheObject(Sprite* s) {
    co_yield WaitForSeconds{0.5f};  // the wait passes out to the scheduler, not as a value
    co_yield s;
}

TEST_F(UtilityTest, AYieldedWaitIsWaitedBeforeTheObjectArrives) {
    Sprite s(4);
    auto r = Utility::StartResult<Asset*>(yieldsTheWaitThenTheObject(&s));
    run(0.4f);
    EXPECT_FALSE(r.IsDone());
    EXPECT_EQ(r.Result(), nullptr);
    run(0.2f);
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.Result(), &s);
}

Routine yieldsAtOnce(Sprite* s) {
    co_yield s;
}

// The first step runs inside StartResult itself, so a caller may find the result ready without a
// single frame passing.
TEST_F(UtilityTest, AValueInTheFirstStepIsReadableRightAfterTheStart) {
    Sprite s(3);
    auto r = Utility::StartResult<Asset*>(yieldsAtOnce(&s));
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.Result(), &s);
}

Routine failsOnSecondStep() {
    co_await NextFrame{};
    throw std::runtime_error("package missing");
}

TEST_F(UtilityTest, AnErrorIsKeptAndRaisedOnReadWhileTheHandleCompletesNormally) {
    engine::LogCapture log;
    auto r = Utility::StartResult<Asset*>(failsOnSecondStep());
    EXPECT_FALSE(r.hasError());
    EXPECT_EQ(r.Result(), nullptr);
    engine_.step(0.1f);
    EXPECT_TRUE(r.IsDone());
    // The wrapper catches the error and ends normally, so the handle alone looks like success;
    // callers must ask hasError or read Result.
    EXPECT_FALSE(r.handle().failed());
    EXPECT_TRUE(r.hasError());
    // Reading twice shows that raising the error does not use it up.
    for (int read = 0; read < 2; ++read) {
        try {
            (void)r.Result();
            ADD_FAILURE() << "Result did not raise";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "package missing");
        }
    }
    EXPECT_EQ(log.count(engine::LogKind::Exception), 0u);  // it never escaped the runner
}

Routine yieldsOthersThenEnds(int& steps) {
    ++steps;
    co_yield 5;  // not a T: passed on as a frame's wait
    ++steps;
    co_yield std::string("text");  // nor this
    ++steps;
    co_yield static_cast<Sprite*>(nullptr);  // a null is no T either
    ++steps;
}

TEST_F(UtilityTest, AnInnerRoutineEndingWithoutATLeavesTheDefault) {
    int steps = 0;
    auto r = Utility::StartResult<Asset*>(yieldsOthersThenEnds(steps));
    // The first step already ran during the start and stopped at the yielded 5.
    EXPECT_EQ(steps, 1);
    engine_.step(0.1f);
    EXPECT_EQ(steps, 2);  // each foreign value cost one frame
    run(0.5f);
    EXPECT_EQ(steps, 4);
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.Result(), nullptr);
    EXPECT_FALSE(r.hasError());

    int number = 0;
    // The same routine with int as the result type ends at its first yield, so the counter stays
    // at 1.
    auto plain = Utility::StartResult<int>(yieldsOthersThenEnds(number));
    EXPECT_EQ(plain.Result(), 5);  // the exact type is a T
    EXPECT_EQ(number, 1);
}

Routine ticker(int& ticks) {
    for (;;) {
        ++ticks;
        co_await WaitForSeconds{1.0f};
    }
}

TEST_F(UtilityTest, TheGeneralRunnerIsMadeOnceAndKeepsRunningAcrossSceneChanges) {
    Utility::Create();
    UtilityRunner* first = &Utility::runner();
    Utility::Create();
    EXPECT_EQ(&Utility::runner(), first);
    // Create ran twice, yet there is one root object in the scene that survives loading.
    EXPECT_EQ(engine_.scenes().dontDestroyOnLoadScene().rootCount(), 1u);

    engine_.scenes().loadScene("Update");
    engine_.step(0.1f);
    GameObject* panel = GameObject::create("panel");
    auto* onPanel = panel->addComponent<UtilityRunner>();
    int general = 0, local = 0;
    Utility::startRoutine(ticker(general));
    // This ticker is bound to the panel's runner, which belongs to the scene "Update", while the
    // other runs on the general runner.
    auto scoped = Utility::StartResult<int>(*onPanel, ticker(local));

    engine_.scenes().loadScene("Main");
    run(3.0f);
    // Ticks fall at 0, 1, 2 and 3 seconds, the first during the start, which makes four. The scene
    // change in between neither stops nor restarts the count.
    EXPECT_EQ(general, 4);
    EXPECT_EQ(local, 1);  // ended with its scene object
    // The loop never ends by itself, so being done here means it was stopped along with its
    // object, and nobody waits on it forever.
    EXPECT_TRUE(scoped.IsDone());
    EXPECT_EQ(GameObject::find(Utility::kRunnerName), &first->gameObject());
    EXPECT_FALSE(Utility::version().empty());
}

}  // namespace
