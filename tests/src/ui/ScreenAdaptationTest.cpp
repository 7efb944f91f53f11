// Tests src/ui/UI_AutoAspect.h: panels, backgrounds and edge buttons on screens of other shapes.
#include "src/ui/UI_AutoAspect.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"
#include "tests/support/EngineOnClock.h"

namespace {

// Checks how a panel, its background and its edge buttons adapt when the screen's shape differs
// from the 1080 x 1920 reference. Each test sets a resolution, builds objects under a canvas and
// steps frames, in which the components notice the size and adapt. The panel's root component does
// its own resize and the children follow it, so the tests compare scales, positions and refresh
// counts. The resolution is global state and is put back after each test.
class ScreenAdaptationTest : public testsupport::EngineOnClock {
protected:
    void SetUp() override {
        EngineOnClock::SetUp();
        canvas_ = engine::GameObject::create("Canvas");
        scaler_ = canvas_->addComponent<engine::ui::CanvasScaler>();
        scaler_->setReferenceResolution({1080, 1920});
    }
    void TearDown() override {
        EngineOnClock::TearDown();
        // Without this the last test's resolution would carry over to whatever runs next in the
        // same process.
        engine::ui::Screen::setResolution(1080, 1920);
    }

    // A panel with a background and two edge buttons, like the main screen's.
    void makePanel() {
        panel_ = engine::GameObject::create("Panel", &canvas_->transform());
        aspect_ = panel_->addComponent<UI_AutoAspect>();
        auto* bg = engine::GameObject::create("Bg", &panel_->transform());
        bgScale_ = bg->addComponent<UIBgScale>();
        sideButton_ = engine::GameObject::create("Side", &panel_->transform());
        // The side button stands off centre only in x and the bottom one only in y, so each shows
        // the change along one axis.
        sideButton_->transform().setLocalPosition({400, 0, 0});
        sideButton_->addComponent<UIButtonScale>();
        bottomButton_ = engine::GameObject::create("Bottom", &panel_->transform());
        bottomButton_->transform().setLocalPosition({0, 800, 0});
        bottomButton_->addComponent<UIButtonScale>();
    }
    void frame() { engine_->step(1.0f / 60.0f); }

    engine::GameObject* canvas_ = nullptr;
    engine::ui::CanvasScaler* scaler_ = nullptr;
    engine::GameObject* panel_ = nullptr;
    UI_AutoAspect* aspect_ = nullptr;
    UIBgScale* bgScale_ = nullptr;
    engine::GameObject* sideButton_ = nullptr;
    engine::GameObject* bottomButton_ = nullptr;
};

// One screen size with the results expected after a single frame: the panel and background scales,
// the side button's x and the bottom button's y.
struct ScreenCase {
    int w, h;
    float panelScale, bgScale;
    float sideX, bottomY;
};

TEST_F(ScreenAdaptationTest, AdaptsToTallerAndWiderScreens) {
    const ScreenCase cases[] = {
        {1080, 1920, 1.0f, 1.0f, 400.0f, 800.0f},
        {1080, 2340, 1920.0f / 2340.0f, 2340.0f / 1920.0f, 400.0f, 975.0f},  // taller
        {1440, 1920, 1.0f, 1440.0f / 1080.0f, 533.333f, 800.0f},             // wider
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        engine::ui::Screen::setResolution(c.w, c.h);
        makePanel();
        frame();
        EXPECT_NEAR(panel_->transform().localScale().x, c.panelScale, 1e-3f);
        EXPECT_NEAR(panel_->transform().localScale().y, c.panelScale, 1e-3f);
        EXPECT_FLOAT_EQ(panel_->transform().localScale().z, 1.0f);
        EXPECT_NEAR(bgScale_->transform().localScale().x, c.bgScale, 1e-3f);
        EXPECT_NEAR(bgScale_->transform().localScale().y, c.bgScale, 1e-3f);
        EXPECT_NEAR(sideButton_->transform().localPosition().x, c.sideX, 1e-2f);
        EXPECT_NEAR(bottomButton_->transform().localPosition().y, c.bottomY, 1e-2f);
        EXPECT_EQ(aspect_->refreshTimes(), 1u);
        // Destruction takes effect in the frame stepped next, so the old panel is gone before the
        // following case changes the resolution.
        engine::destroy(panel_);
        frame();
    }
}

TEST_F(ScreenAdaptationTest, ResolutionChangeResizesOnTheNextFrameAndChildrenFollow) {
    engine::ui::Screen::setResolution(1080, 2340);
    makePanel();
    frame();
    ASSERT_NEAR(panel_->transform().localScale().x, 0.8205f, 1e-3f);

    // Rotated to landscape-ish wide: the panel goes back to its own scale.
    engine::ui::Screen::setResolution(1440, 1920);
    frame();
    EXPECT_EQ(aspect_->refreshTimes(), 2u);
    EXPECT_NEAR(panel_->transform().localScale().x, 1.0f, 1e-4f);
    // Scales start from the remembered ones, never from the adapted ones.
    EXPECT_NEAR(bgScale_->transform().localScale().x, 1.3333f, 1e-3f);
    EXPECT_NEAR(sideButton_->transform().localPosition().x, 533.333f, 1e-2f);
    EXPECT_NEAR(bottomButton_->transform().localPosition().y, 800.0f, 1e-3f);
    EXPECT_EQ(bgScale_->refreshTimes(), 2u);
}

TEST_F(ScreenAdaptationTest, ChildMadeAfterTheRootsResizeCatchesUp) {
    engine::ui::Screen::setResolution(1080, 2340);
    panel_ = engine::GameObject::create("Panel", &canvas_->transform());
    aspect_ = panel_->addComponent<UI_AutoAspect>();
    // The scaler is handed over by hand because Resize runs here before the panel has had its
    // first frame.
    aspect_->setCanvasScaler(scaler_);
    aspect_->Resize();  // as the panel manager does for a new panel
    frame();
    auto* late =
        engine::GameObject::create("LateBg", &panel_->transform())->addComponent<UIBgScale>();
    frame();
    // Still one refresh: the first frame did not repeat the explicit resize, and the late
    // background adapted without making the panel resize again.
    EXPECT_EQ(aspect_->refreshTimes(), 1u);
    EXPECT_NEAR(late->transform().localScale().x, 1.21875f, 1e-4f);
}

TEST_F(ScreenAdaptationTest, BackgroundWithoutRootLogsOnceAndStaysUnadapted) {
    engine::ui::Screen::setResolution(1080, 2340);
    engine::LogCapture log;
    auto* bg = engine::GameObject::create("Bg", &canvas_->transform())->addComponent<UIBgScale>();
    // Several frames show that the error is not repeated in each one.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(log.count(engine::LogKind::Error), 1u);
    EXPECT_TRUE(log.contains("root go must add UI_AutoAspect"));
    // Under a proper root this screen would give 1.21875, so 1 shows that nothing was applied.
    EXPECT_FLOAT_EQ(bg->transform().localScale().x, 1.0f);
}

}  // namespace
