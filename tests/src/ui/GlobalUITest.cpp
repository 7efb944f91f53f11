// Tests src/ui/GlobalUI.h, TopTips.h, SysDialog.h and NetWait.h on the game's own templates.
#include "src/ui/GlobalUI.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GameObjectPool.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Template.h"
#include "src/ui/NetWait.h"
#include "src/ui/SysDialog.h"
#include "src/ui/TopTips.h"
#include "src/ui/UIPrefab.h"
#include "src/ui/UiComponents.h"

namespace {

// Drives the game's global interface through a real engine on a manual clock, so every delay is
// counted in simulated frames. Set-up builds the interface from its template and preloads the
// dialog and the waiting indicator, which the tests then reach through their static instances.
// Tips take another path: a request joins a queue, a pump starts them one by one, and a pool takes
// each back when it ends. The clock must be set before the engine is made, and time moves only
// when a test steps the engine.
class GlobalUITest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerGameUiComponents(); }
    void SetUp() override {
        engine::setClock(&clock_);
        engine_ = std::make_unique<engine::Engine>();
        engine::ui::TemplateLibrary::instance().clear();
        root_ = engine::ui::TemplateLibrary::instance().instantiate("Prefabs/UI/GlobalUI", nullptr);
        ASSERT_NE(root_, nullptr);
        global_ = root_->getComponent<GlobalUI>();
        ASSERT_EQ(GlobalUI::Active, global_);
        // The routine must finish inside this call, because no frame has been stepped when the
        // next line checks the result.
        global_->startRoutine(global_->Preload());
        ASSERT_TRUE(global_->preloaded());
    }
    void TearDown() override {
        // The engine goes first, while the clock is still set; then the global pointer is cleared,
        // as the clock dies with the fixture.
        engine_.reset();
        engine::setClock(nullptr);
    }

    // 10 ms frames; `seen` collects the tips that started in each frame.
    void run(float seconds, std::vector<std::pair<float, std::string>>* seen = nullptr) {
        // Adding a half rounds to the nearest frame, so 1.52 s gives 152 frames even if the float
        // product falls just below that.
        const int frames = static_cast<int>(seconds * 100 + 0.5f);
        for (int i = 0; i < frames; ++i) {
            engine_->step(0.01f);
            // Time moves on before the scan, so a tip started by the very first frame is stamped
            // 0.01, not 0.
            now_ += 0.01f;
            if (!seen) continue;
            for (auto* tip : root_->getComponentsInChildren<TopTips>()) {
                // Only a change from not playing to playing counts as a start. A tip not yet in
                // the map reads as false, so its first start is caught too.
                if (tip->playing() && !started_[tip]) seen->push_back({now_, tip->text()});
                started_[tip] = tip->playing();
            }
        }
    }
    // Counts the tips now out of the pool; idle ones waiting for reuse are not included.
    int spawned() const { return global_->tipPool()->spawnedCount(); }

    engine::ManualClock clock_;
    std::unique_ptr<engine::Engine> engine_;
    engine::GameObject* root_ = nullptr;
    GlobalUI* global_ = nullptr;
    float now_ = 0;
    // Whether each tip was playing at the last scan. It is updated only by runs that pass a list
    // to fill.
    std::map<TopTips*, bool> started_;
};

TEST_F(GlobalUITest, PreloadPutsDialogAndIndicatorUnderTheirRoots) {
    ASSERT_NE(SysDialog::mInstance, nullptr);
    EXPECT_TRUE(SysDialog::mInstance->transform().isChildOf(global_->m_sysdialogRoot->transform()));
    ASSERT_NE(NetWait::mInstance, nullptr);
    EXPECT_TRUE(NetWait::mInstance->transform().isChildOf(global_->m_netwaitRoot->transform()));
    EXPECT_FALSE(SysDialog::mInstance->gameObject().activeSelf());
    // A second preload does nothing.
    global_->startRoutine(global_->Preload());
    EXPECT_EQ(global_->m_sysdialogRoot->transform().childCount(), 1u);
}

TEST_F(GlobalUITest, ANewerGlobalInterfaceReplacesTheKeptOne) {
    // The handle can tell that the first interface is gone. After the step global_ points at a
    // destroyed component, so the test must not use it again.
    engine::Handle<GlobalUI> first(global_);
    auto* again =
        engine::ui::TemplateLibrary::instance().instantiate("Prefabs/UI/GlobalUI", nullptr);
    engine_->step(0.01f);
    EXPECT_FALSE(first.alive());
    EXPECT_EQ(GlobalUI::Active, again->getComponent<GlobalUI>());
}

TEST_F(GlobalUITest, QueuedTipsStartATenthApartAndLastTwoSeconds) {
    std::vector<std::pair<float, std::string>> seen;
    TopTips::ShowTopTips("one");
    TopTips::ShowTopTips("two");
    TopTips::ShowTopTips("three");
    EXPECT_TRUE(global_->pumping());
    run(0.5f, &seen);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].second, "one");
    EXPECT_EQ(seen[1].second, "two");
    EXPECT_EQ(seen[2].second, "three");
    EXPECT_NEAR(seen[0].first, 0.01f, 1e-4f);
    // The starts fall at about 0.01, 0.11 and 0.21 s.
    EXPECT_NEAR(seen[1].first - seen[0].first, 0.1f, 1e-3f);
    EXPECT_NEAR(seen[2].first - seen[1].first, 0.1f, 1e-3f);
    EXPECT_FALSE(global_->pumping());  // the queue ran empty
    EXPECT_EQ(spawned(), 3);

    run(1.52f);  // 2.02 s: the first is back in the pool, the others still show
    EXPECT_EQ(spawned(), 2);
    // Now at 2.32 s, past the end of the third tip, which started at 0.21 s and lasts two seconds.
    run(0.3f);
    EXPECT_EQ(spawned(), 0);
    EXPECT_EQ(global_->tipPool()->idleCount(), 3);
}

TEST_F(GlobalUITest, TipAskedForWhileThePumpRunsIsShownInTurn) {
    std::vector<std::pair<float, std::string>> seen;
    TopTips::ShowTopTips("a");
    TopTips::ShowTopTips("b");
    // At 0.05 s only "a" has started; "b" is still queued for 0.11 s, so "c" joins behind it.
    run(0.05f, &seen);
    TopTips::ShowTopTips("c");
    run(0.5f, &seen);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].second, "c");
    EXPECT_NEAR(seen[2].first, 0.21f, 1e-3f);  // not restarted: its third step
}

// "Not enough gold" tapped twice: one bubble, shown again in full from the second tap, not a
// second bubble over the first; twice in one frame shows it once.
TEST_F(GlobalUITest, AnIdenticalTipAlreadyShownIsRenewedNotStacked) {
    TopTips::ShowTopTips("Not enough gold");
    TopTips::ShowTopTips("Not enough gold");
    run(1.2f);
    ASSERT_EQ(spawned(), 1);
    TopTips* tip = root_->getComponentsInChildren<TopTips>()[0];
    const float y = tip->transform().localPosition().y;
    auto* group = tip->gameObject().getComponent<engine::ui::CanvasGroup>();

    TopTips::ShowTopTips("Not enough gold");
    run(0.3f);
    EXPECT_EQ(spawned(), 1);
    EXPECT_FLOAT_EQ(tip->transform().localPosition().y, y);  // stays where it is, in full
    EXPECT_NEAR(group->alpha(), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(tip->stackOffset(), 0.0f);
    run(1.5f);  // 1.8 s after the renewal: still showing, where the first would have gone
    EXPECT_TRUE(tip->playing());
    run(0.3f);
    EXPECT_EQ(spawned(), 0);

    // Another text still gets a bubble of its own beside a showing one.
    TopTips::ShowTopTips("Not enough gold");
    run(0.2f);
    TopTips::ShowTopTips("Board full");
    run(0.2f);
    EXPECT_EQ(spawned(), 2);
}

TEST_F(GlobalUITest, TipRisesFadesAndGoesBack) {
    TopTips::ShowTopTips(40055);  // no language table here: its number
    run(0.01f);
    auto tips = root_->getComponentsInChildren<TopTips>();
    ASSERT_EQ(tips.size(), 1u);
    TopTips* tip = tips[0];
    EXPECT_EQ(tip->text(), "40055");
    // It started in that frame and has moved a little already.
    const float y1 = tip->transform().localPosition().y;
    auto* group = tip->gameObject().getComponent<engine::ui::CanvasGroup>();
    EXPECT_LT(group->alpha(), 0.2f);
    run(0.5f);
    const float y2 = tip->transform().localPosition().y;
    // Rising means a smaller y. The tolerance covers the distance already moved in the first
    // frame, before y1 was read.
    EXPECT_NEAR(y2, y1 - 200.0f, 10.0f);
    EXPECT_NEAR(group->alpha(), 1.0f, 1e-3f);
    run(0.98f);
    EXPECT_FLOAT_EQ(tip->transform().localPosition().y, y2);  // holds a second
    // The clock is now at 1.76 s, about halfway through the last half second, in which the tip
    // rises further and fades out.
    run(0.27f);
    EXPECT_LT(tip->transform().localPosition().y, y2 - 50.0f);
    EXPECT_LT(group->alpha(), 0.9f);
    run(0.25f);
    EXPECT_FALSE(tip->gameObject().activeSelf());
    // Reused from the pool: it starts again from the same place.
    TopTips::ShowTopTips("again");
    run(0.01f);
    EXPECT_TRUE(tip->gameObject().activeSelf());
    // The same object comes back, so this fails if the pool hands it out at the height where it
    // last ended.
    EXPECT_NEAR(tip->transform().localPosition().y, y1, 0.01f);
    EXPECT_EQ(tip->text(), "again");
}

TEST_F(GlobalUITest, PoolKeepsAtMostFiveIdleTips) {
    for (int i = 0; i < 8; ++i) TopTips::ShowTopTips("tip " + std::to_string(i));
    // Eight starts a tenth apart end at about 0.71 s, well before the first tip expires at 2.01 s,
    // so all eight are out at once.
    run(1.0f);
    EXPECT_EQ(spawned(), 8);  // tips overlap on screen
    run(5.0f);
    EXPECT_EQ(spawned(), 0);
    // Eight tips come back but the pool may keep only the limit, so the surplus must not stay
    // idle.
    EXPECT_LE(global_->tipPool()->idleCount(), GlobalUI::kIdleTips);
}

TEST_F(GlobalUITest, DialogWithOneButtonThenTwoButtons) {
    SysDialog* d = SysDialog::mInstance;
    SysDialog::ShowMsgBox1(40062);
    EXPECT_TRUE(d->gameObject().activeSelf());
    EXPECT_TRUE(d->m_OneOkBtn->gameObject().activeSelf());
    EXPECT_FALSE(d->m_OkBtn->gameObject().activeSelf());
    EXPECT_FALSE(d->m_CancelBtn->gameObject().activeSelf());
    EXPECT_EQ(d->m_Des->text(), "40062");
    // The captions are read only after two frames, unlike the message text, which is there as soon
    // as the call returns.
    run(0.02f);
    EXPECT_EQ(d->m_okone->text(), "40099");  // captions come from the language table
    EXPECT_EQ(d->m_cancel->text(), "40106");
    d->m_OneOkBtn->click();  // no callback: it only closes
    EXPECT_FALSE(d->gameObject().activeSelf());

    int ok = 0, cancel = 0;
    SysDialog::ShowMsgBox2(
        "Leave the game?", [&] { ++ok; }, [&] { ++cancel; });
    EXPECT_TRUE(d->m_OkBtn->gameObject().activeSelf());
    EXPECT_TRUE(d->m_CancelBtn->gameObject().activeSelf());
    EXPECT_FALSE(d->m_OneOkBtn->gameObject().activeSelf());
    EXPECT_EQ(d->m_Des->text(), "Leave the game?");
    d->m_CancelBtn->click();
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(d->gameObject().activeSelf());

    // A callback that opens the next message sees the dialog closed first, and the new one stays.
    SysDialog::ShowMsgBox2("First", [&] { SysDialog::ShowMsgBox1(1, [&] { ++ok; }); });
    d->m_OkBtn->click();
    EXPECT_TRUE(d->gameObject().activeSelf());
    EXPECT_EQ(d->m_Des->text(), "1");
    d->m_OneOkBtn->click();
    EXPECT_EQ(ok, 1);
}

TEST_F(GlobalUITest, WaitingIndicatorShowsTheBubbleOnlyAfterOneAndAHalfSeconds) {
    NetWait* w = NetWait::mInstance;
    run(3.0f);  // hidden: nothing appears by itself
    EXPECT_FALSE(w->QiPao->activeSelf());
    EXPECT_FALSE(w->MainObj->activeSelf());

    NetWait::ShowNetWait(true, 10.0f);
    EXPECT_TRUE(w->MainObj->activeSelf());
    EXPECT_FALSE(w->QiPao->activeSelf());
    // 1.4 s and then 1.6 s after the call lie on either side of the delay, and the ten-second
    // limit is still far off.
    run(1.4f);
    EXPECT_FALSE(w->bubbleShown());
    run(0.2f);
    EXPECT_TRUE(w->bubbleShown());
    EXPECT_TRUE(w->QiPao->activeSelf());
    const float turned = w->QiPao->transform().localRotationZ();
    run(0.5f);
    EXPECT_NE(w->QiPao->transform().localRotationZ(), turned);  // spinning

    NetWait::ShowNetWait(false);
    EXPECT_FALSE(w->MainObj->activeSelf());
    EXPECT_FALSE(w->QiPao->activeSelf());
    EXPECT_FALSE(NetWait::m_show);

    // The time limit hides it by itself.
    NetWait::ShowNetWait(true, 1.0f);
    run(1.1f);
    EXPECT_FALSE(NetWait::m_show);
}

}  // namespace
