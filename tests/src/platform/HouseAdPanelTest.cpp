// Tests src/platform/HouseAdPanel.h through CSJAdSDK with the house network: the countdown, the
// reward at the end of the clip, the close that only the end allows, an early close or a
// destroyed panel as an aborted view, the three clips in turn, and a picture of each clip at
// mid-play (written to CATS_SHOTS_DIR when set, else to a temporary folder).
#include "src/platform/HouseAdPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/AssetSource.h"
#include "engine/render/Backend.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"
#include "src/platform/HouseAdProvider.h"
#include "tests/src/platform/AdFixture.h"

namespace {

class HouseAdPanelTest : public ad_test::AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        auto p = std::make_unique<cats::ads::HouseAdProvider>();
        house_ = p.get();
        CSJAdSDK::Create(std::move(p));
        run(1.1);
        ASSERT_TRUE(CSJAdSDK::Instance->adReady());
    }

    // Shows the next clip and waits until it is on screen.
    HouseAdPanel& open(std::shared_ptr<Answers>& answers) {
        answers = show();
        EXPECT_NE(HouseAdPanel::mInstance, nullptr);
        return *HouseAdPanel::mInstance;
    }

    cats::ads::HouseAdProvider* house_ = nullptr;
};

TEST_F(HouseAdPanelTest, CountsDownAndGrantsTheRewardWhenTheClipEnds) {
    std::shared_ptr<Answers> a;
    HouseAdPanel& panel = open(a);
    engine::Handle<HouseAdPanel> handle(&panel);
    EXPECT_EQ(panel.clip(), 0);
    EXPECT_EQ(panel.countdownText(), "Reward in 5 s");
    EXPECT_FALSE(panel.closable());
    // It covers whatever is below: a press anywhere lands on the advert.
    auto& ui = engine::ui::UiSystem::of(*engine_);
    ui.layout();
    for (engine::render::Point p :
         {engine::render::Point{540, 960}, engine::render::Point{100, 1800}}) {
        auto* hit = ui.raycast(p).gameObject;
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->transform().isChildOf(panel.transform()));
    }

    run(0.5);
    EXPECT_EQ(panel.countdownText(), "Reward in 5 s");
    run(2.0);
    EXPECT_EQ(panel.countdownText(), "Reward in 3 s");
    run(2.0);
    EXPECT_EQ(panel.countdownText(), "Reward in 1 s");
    EXPECT_FALSE(panel.closable());
    EXPECT_EQ(a->total(), 0);

    run(0.5);  // 5 s: the view is verified before the player closes
    EXPECT_TRUE(panel.finished());
    EXPECT_TRUE(panel.closable());
    EXPECT_EQ(a->success, 1);
    EXPECT_EQ(advertMission(), 1);

    run(3);  // it waits for the player
    ASSERT_TRUE(handle.alive());
    // A press where a bot presses: the close button's centre in layout space.
    ui.events().pointerDown(HouseAdPanel::kCloseButtonCentre);
    ui.events().pointerUp(HouseAdPanel::kCloseButtonCentre);
    run(0.1);
    EXPECT_FALSE(handle.alive());
    EXPECT_EQ(HouseAdPanel::mInstance, nullptr);
    EXPECT_EQ(a->success, 1);
    EXPECT_EQ(a->failure, 0);
    EXPECT_EQ(advertMission(), 1);
}

TEST_F(HouseAdPanelTest, LeavingBeforeTheEndIsAnAbortedView) {
    const struct {
        const char* how;
        bool destroy;
    } cases[] = {{"closed", false}, {"destroyed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        if (!CSJAdSDK::Instance->adReady()) run(1.1);
        std::shared_ptr<Answers> a;
        HouseAdPanel& panel = open(a);
        run(3);
        if (c.destroy)
            engine::destroy(&panel.gameObject());
        else
            panel.Close();
        run(0.1);
        EXPECT_EQ(HouseAdPanel::mInstance, nullptr);
        EXPECT_EQ(a->failure, 1);
        run(5);  // the clip would have ended by now
        EXPECT_EQ(a->success, 0);
        EXPECT_EQ(a->failure, 1);
        EXPECT_EQ(advertMission(), 0);
    }
}

TEST_F(HouseAdPanelTest, WithoutItsTemplateTheHouseNetworkFailsToLoadAndToPlay) {
    // The video loaded in SetUp can no longer be made: a play error.
    engine::render::FolderAssetSource empty(dir.path().string());
    auto& library = engine::ui::TemplateLibrary::instance();
    library.setSource(&empty);
    auto a = show();
    EXPECT_EQ(a->failure, 1);
    EXPECT_EQ(HouseAdPanel::mInstance, nullptr);

    // And the next loads fail as a series.
    engine::LogCapture log;
    run(30);
    EXPECT_FALSE(CSJAdSDK::Instance->adReady());
    EXPECT_EQ(CSJAdSDK::Instance->load_count, 4);
    EXPECT_TRUE(log.contains("code: 30001 OnRewardError: no template Prefabs/UI/HouseAdPanel"));
    library.setSource(nullptr);
    EXPECT_EQ(a->total(), 1);
}

TEST_F(HouseAdPanelTest, AnAdvertOpenWhenTheEngineEndsIsAbortedOnce) {
    auto* canvas = engine::GameObject::create("Canvas");
    engine::dontDestroyOnLoad(canvas);
    ASSERT_NE(engine::ui::TemplateLibrary::instance().instantiate("Prefabs/UI/SysDialog",
                                                                  &canvas->transform()),
              nullptr);
    auto failures = std::make_shared<int>(0);
    CSJAdSDK::Show(
        AdType::Spin, [] { FAIL() << "no reward for an unfinished clip"; },
        [failures] {
            ++*failures;
            CSJAdSDK::adFail();
        });
    run(2);
    engine_.reset();
    EXPECT_EQ(*failures, 1);
    EXPECT_EQ(HouseAdPanel::mInstance, nullptr);
    EXPECT_EQ(CSJAdSDK::Instance, nullptr);
    engine_ = std::make_unique<engine::Engine>();
}

TEST_F(HouseAdPanelTest, TheClipsTakeTurnsAndRunOnWhileTheGameIsPaused) {
    engine_->time().setTimeScale(0);
    for (int expected : {0, 1, 2, 0}) {
        SCOPED_TRACE(expected);
        run(1.1);
        std::shared_ptr<Answers> a;
        HouseAdPanel& panel = open(a);
        EXPECT_EQ(panel.clip(), expected);
        for (size_t i = 0; i < panel.m_Clips.size(); ++i)
            EXPECT_EQ(panel.m_Clips[i]->activeSelf(), static_cast<int>(i) == expected);
        run(5);
        EXPECT_EQ(a->success, 1);
        panel.Close();
    }
    run(0.1);
    EXPECT_EQ(advertMission(), 2);  // the mission's goal
}

TEST_F(HouseAdPanelTest, EachClipAtMidPlayLooksLikeAnAdvert) {
    engine::render::SoftwareBackend backend({1080, 1920});
    if (!backend.ok()) GTEST_SKIP() << "no software renderer";
    const char* env = std::getenv("CATS_SHOTS_DIR");
    const std::filesystem::path out = env && *env ? std::filesystem::path(env) : dir.path();
    std::filesystem::create_directories(out);
    const char* names[] = {"house_ad.png", "house_ad_shop.png", "house_ad_festival.png"};
    for (int clip = 0; clip < 3; ++clip) {
        SCOPED_TRACE(clip);
        run(1.1);
        std::shared_ptr<Answers> a;
        HouseAdPanel& panel = open(a);
        run(2.5);
        engine::render::DrawList list;
        engine::ui::UiSystem::of(*engine_).buildDrawList(list);
        backend.beginFrame();
        backend.submit(list);
        backend.endFrame();
        EXPECT_TRUE(backend.screenshot((out / names[clip]).string()));
        // Not the black backdrop: the clip covers the screen, and the countdown pill is dark.
        const auto centre = backend.pixel(540, 700);
        EXPECT_GT(centre.r + centre.g + centre.b, 150);
        EXPECT_GT(backend.stats().texts, 4);
        run(2.5);
        if (clip == 0) {  // the end of the clip, with its close button
            engine::render::DrawList end;
            engine::ui::UiSystem::of(*engine_).buildDrawList(end);
            backend.beginFrame();
            backend.submit(end);
            backend.endFrame();
            EXPECT_TRUE(backend.screenshot((out / "house_ad_end.png").string()));
        }
        panel.Close();
        run(0.1);
    }
}

}  // namespace
