// Tests src/ui/UIManager.h and BasePanel.h: the panel pool and stack, placement, open animations.
//
// Sections: the stack, placement and auto merge, open animations, tutorial and input.
#include "src/ui/UIManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Template.h"
#include "src/core/GameManager.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/UIFormData.h"
#include "src/ui/BasePanel.h"
#include "src/ui/GlobalUI.h"
#include "src/ui/UI_AutoAspect.h"
#include "src/ui/UiComponents.h"

namespace {

// A panel that counts what the manager did to it.
class CountingPanel : public BasePanel {
public:
    // A pooled panel keeps its counters when it leaves the stack, so expected values add up over a
    // whole test instead of starting again at each opening.
    int entered = 0, paused = 0, resumed = 0, exited = 0;
    // The base handler still runs in all four overrides, so tests of scale, backdrop or input
    // exercise BasePanel itself and the counters only observe it.
    void OnEnter() override {
        BasePanel::OnEnter();
        ++entered;
    }
    void OnPause() override {
        BasePanel::OnPause();
        ++paused;
    }
    void OnResume() override {
        BasePanel::OnResume();
        ++resumed;
    }
    void OnExit() override {
        BasePanel::OnExit();
        ++exited;
    }
};

// Splices the arguments into JSON without escaping, so neither name nor type may contain quotes or
// backslashes. The leading std::string makes each + a string concatenation, since raw literals
// cannot be added to one another.
std::string panelTemplate(const char* name, bool animate, const char* type) {
    return std::string(R"({"name": ")") + name +
           R"(", "rect": {"stretch": true}, "components": [)" +
           R"({"type": "CanvasGroup"}, {"type": "CountingPanel", "needAnimation": )" +
           (animate ? "true" : "false") + R"(, "uiType": ")" + type + R"("}]})";
}

class UIManagerTest : public ::testing::Test {
protected:
    // Runs once, ahead of the first SetUp. The templates refer to CountingPanel by its registered
    // string, so the type has to be known before a push instantiates one.
    static void SetUpTestSuite() {
        registerGameUiComponents();
        engine::ui::ComponentRegistry::registerType<CountingPanel>("CountingPanel");
    }
    void SetUp() override {
        // The manual clock goes in before the engine exists and comes out after it is destroyed,
        // so the engine never outlives the clock it was built with.
        engine::setClock(&clock_);
        engine_ = std::make_unique<engine::Engine>();
        auto& lib = engine::ui::TemplateLibrary::instance();
        // These paths must match the Path values in the table below. Shop is the animated pop-up
        // used by the animation tests; Main has no animation and serves as the contrast.
        lib.add("Test/Main", panelTemplate("Main", false, "Normal"));
        lib.add("Test/Shop", panelTemplate("Shop", true, "PopUp"));
        lib.add("Test/Setting", panelTemplate("Setting", true, "Normal"));
        lib.add("Test/Map", panelTemplate("Map", false, "Normal"));
        lib.add("Test/Challenge", panelTemplate("Challenge", false, "Normal"));
        // Each ID is the number of a UIPanelType value, which is how a push reaches its template.
        // Row 22 points at a template that is not added above, and 23 has no row, to give the two
        // failure cases.
        TableWrapper<UIFormData>::install(TableWrapper<UIFormData>::build(R"({"JsonUtility": [
            {"ID": 1, "Name": "Main", "Path": "Test/Main"},
            {"ID": 4, "Name": "Shop", "Path": "Test/Shop"},
            {"ID": 8, "Name": "Setting", "Path": "Test/Setting"},
            {"ID": 15, "Name": "Map", "Path": "Test/Map"},
            {"ID": 27, "Name": "Challenge", "Path": "Test/Challenge"},
            {"ID": 22, "Name": "Mail", "Path": "Test/NoSuchTemplate"}]})"));

        canvas_ = engine::GameObject::create("Canvas");
        canvas_->addComponent<engine::ui::Canvas>();
        canvas_->addComponent<engine::ui::CanvasScaler>();
        mapCanvas_ = engine::GameObject::create("MapCanvas");
        mapCanvas_->addComponent<engine::ui::Canvas>();
        // Created before any panel, which makes it child 0 of the canvas and the first panel
        // opened there child 1; the last test relies on that. It starts inactive so that a test
        // can see an opening switch it on.
        backdrop_ = engine::GameObject::create("BgBlack", &canvas_->transform());
        backdrop_->setActive(false);
        BasePanel::setPopupBackdrop(backdrop_);
    }
    void TearDown() override {
        // BasePanel holds this pointer statically, so it is cleared while the object still exists
        // and cannot dangle into the next test.
        BasePanel::setPopupBackdrop(nullptr);
        engine_.reset();
        TableWrapper<UIFormData>::unload();
        engine::ui::TemplateLibrary::instance().clear();
        engine::setClock(nullptr);
    }

    // Looks only in the pool and opens nothing. It also finds panels that have left the stack, and
    // gives null for a kind that was never opened successfully.
    CountingPanel* panel(UIPanelType kind) {
        return dynamic_cast<CountingPanel*>(UIManager::Instance().pooled(kind));
    }
    // Adding 0.5 before the cast rounds to the nearest frame: run(0.29f) makes 29 steps of 10 ms
    // even if the product lands just under 29.
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5f); ++i) engine_->step(0.01f);
    }

    engine::ManualClock clock_;
    std::unique_ptr<engine::Engine> engine_;
    engine::GameObject* canvas_ = nullptr;
    engine::GameObject* mapCanvas_ = nullptr;
    engine::GameObject* backdrop_ = nullptr;
};

// ---- the stack ----------------------------------------------------------------------------------

TEST_F(UIManagerTest, PushingAnOpenPanelReentersItWithoutASecondEntry) {
    auto& ui = UIManager::Instance();
    ui.PushPanel(UIPanelType::MAINPANEL);
    ui.PushPanel(UIPanelType::SHOPPANEL);
    // The main panel is found at index 0 and entered again in place. The stack stays [main, shop];
    // it is not reordered to bring the main panel to the top.
    ui.PushPanel(UIPanelType::MAINPANEL);
    ASSERT_EQ(ui.stack().size(), 2u);
    EXPECT_EQ(panel(UIPanelType::MAINPANEL)->entered, 2);
    EXPECT_EQ(ui.stack()[0], panel(UIPanelType::MAINPANEL));
    // One instance per kind.
    EXPECT_EQ(panel(UIPanelType::SHOPPANEL), ui.stack()[1]);
    // The expected text contains the class's qualified name, so renaming CountingPanel or moving
    // it out of the unnamed namespace means changing this line too.
    EXPECT_EQ(panel(UIPanelType::MAINPANEL)->name, "(anonymous namespace)::CountingPanel>>");
}

TEST_F(UIManagerTest, BackToLastPanel) {
    auto& ui = UIManager::Instance();
    // [main]: nothing to go back to.
    ui.PushPanel(UIPanelType::MAINPANEL);
    EXPECT_FALSE(ui.BackToLasePanel());
    EXPECT_EQ(ui.stack().size(), 1u);
    EXPECT_EQ(panel(UIPanelType::MAINPANEL)->resumed, 0);

    // [main, shop]: the shop closes, the main screen resumes.
    ui.PushPanel(UIPanelType::SHOPPANEL);
    CountingPanel* shop = panel(UIPanelType::SHOPPANEL);
    EXPECT_TRUE(ui.BackToLasePanel());
    EXPECT_EQ(ui.stack().size(), 1u);
    EXPECT_EQ(shop->exited, 1);
    EXPECT_FALSE(shop->gameObject().activeSelf());
    EXPECT_EQ(panel(UIPanelType::MAINPANEL)->resumed, 1);

    // [shop, main] with the main screen on top: it is only resumed.
    ui.HideAllPanel();
    // The order is the reverse of the case above, which leaves the main panel on top with the shop
    // beneath it.
    ui.PushPanel(UIPanelType::SHOPPANEL);
    ui.PushPanel(UIPanelType::MAINPANEL);
    EXPECT_TRUE(ui.BackToLasePanel());
    EXPECT_EQ(ui.stack().size(), 2u);
    EXPECT_EQ(ui.current(), panel(UIPanelType::MAINPANEL));
    // One resume from the shop closing earlier plus one from this call; hiding everything in
    // between kept the same pooled instance.
    EXPECT_EQ(panel(UIPanelType::MAINPANEL)->resumed, 2);
    EXPECT_EQ(shop->exited, 1);  // it was off the stack when everything was hidden
}

TEST_F(UIManagerTest, HidingAndPushingWithPops) {
    auto& ui = UIManager::Instance();
    // Both calls must accept an empty stack and leave it empty.
    ui.HideCurrentPanel();
    ui.HideAllPanel();
    EXPECT_TRUE(ui.stack().empty());

    ui.PushPanel(UIPanelType::MAINPANEL);
    ui.PushPanel(UIPanelType::SHOPPANEL);
    // The second argument has three meanings: left out, nothing is popped; true pops the top
    // panel; false empties the stack. Here [main, shop] becomes [main, setting].
    ui.PushPanel(UIPanelType::SETTINGPANEL, true);  // pops the shop only
    ASSERT_EQ(ui.stack().size(), 2u);
    EXPECT_EQ(panel(UIPanelType::SHOPPANEL)->exited, 1);
    EXPECT_EQ(ui.current(), panel(UIPanelType::SETTINGPANEL));

    // [main, setting] becomes [shop]. The main panel's single exit below comes from this push,
    // since the one before left it open.
    ui.PushPanel(UIPanelType::SHOPPANEL, false);  // closes everything first
    ASSERT_EQ(ui.stack().size(), 1u);
    EXPECT_EQ(panel(UIPanelType::MAINPANEL)->exited, 1);
    EXPECT_EQ(panel(UIPanelType::SETTINGPANEL)->exited, 1);
}

// ---- placement and auto merge -------------------------------------------------------------------

TEST_F(UIManagerTest, RunPanelsGoUnderTheMapCanvasAndTheRestUnderCanvas) {
    const struct {
        UIPanelType kind;
        bool onMap;
    } cases[] = {{UIPanelType::MAPPANEL, true},
                 {UIPanelType::CHALLENGEPANEL, true},
                 {UIPanelType::MAINPANEL, false},
                 {UIPanelType::SHOPPANEL, false}};
    // No kind repeats, so every pass opens a new panel although the earlier ones stay on the
    // stack.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        UIManager::Instance().PushPanel(c.kind);
        BasePanel* p = panel(c.kind);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->transform().parent(), &(c.onMap ? mapCanvas_ : canvas_)->transform());
        // The templates list no UI_AutoAspect, so finding one shows that it is added while the
        // panel opens, with exactly one refresh for a first opening.
        EXPECT_NE(p->gameObject().getComponent<UI_AutoAspect>(), nullptr);
        EXPECT_EQ(p->gameObject().getComponent<UI_AutoAspect>()->refreshTimes(), 1u);
    }
}

TEST_F(UIManagerTest, EveryKindButTheMainScreenStopsAutoMerge) {
    // Row order matters because stopAuto is static and carries over. Each main screen row follows
    // one that set the flag, so it has to clear it, and the failing mail push starts from false,
    // so it has to set it.
    const struct {
        UIPanelType kind;
        bool stops;
    } cases[] = {{UIPanelType::SHOPPANEL, true},
                 {UIPanelType::MAINPANEL, false},
                 {UIPanelType::MAPPANEL, true},
                 {UIPanelType::MAINPANEL, false},
                 {UIPanelType::MAILPANEL, true}};  // even a push that fails
    for (const auto& c : cases) {
        UIManager::Instance().PushPanel(c.kind);
        EXPECT_EQ(GameConfigData::stopAuto, c.stops) << static_cast<int>(c.kind);
    }
}

TEST_F(UIManagerTest, MissingRowOrTemplateOpensNothing) {
    engine::LogCapture log;
    auto& ui = UIManager::Instance();
    ui.PushPanel(UIPanelType::MAILPANEL);  // row, but no template
    ui.PushPanel(UIPanelType::SPINPANEL);  // no row
    EXPECT_TRUE(ui.stack().empty());
    EXPECT_TRUE(log.contains("panel 22: template Test/NoSuchTemplate not found"));
    EXPECT_TRUE(log.contains("panel 23 has no UIForm row"));
    // A failed opening leaves no entry in the pool, not even an empty panel.
    EXPECT_EQ(ui.pooled(UIPanelType::MAILPANEL), nullptr);
}

// ---- open animations ----------------------------------------------------------------------------

TEST_F(UIManagerTest, PopsOpenInAFifthOfASecondFirstAndThreeTenthsFromThePool) {
    auto& ui = UIManager::Instance();
    ui.PushPanel(UIPanelType::MAINPANEL);
    ui.PushPanel(UIPanelType::SHOPPANEL);
    CountingPanel* shop = panel(UIPanelType::SHOPPANEL);
    EXPECT_TRUE(backdrop_->activeSelf());
    // Scale is already zero right after the push, before any frame has run, so the panel is never
    // drawn at full size first.
    EXPECT_FLOAT_EQ(shop->transform().localScale().x, 0.0f);
    EXPECT_FLOAT_EQ(shop->_tween.duration(), 0.2f);
    run(0.1f);
    // Half of the time has passed but more than half of the growth, so the easing is quicker at
    // the start.
    EXPECT_GT(shop->transform().localScale().x, 0.5f);
    // The checks bracket the 0.2 s duration: 0.19 s is still running, and the next two frames
    // reach 0.21 s, which is past the end.
    run(0.09f);
    EXPECT_FALSE(shop->_tween.isComplete());
    run(0.02f);
    EXPECT_TRUE(shop->_tween.isComplete());
    EXPECT_FLOAT_EQ(shop->transform().localScale().x, 1.0f);

    ui.BackToLasePanel();
    EXPECT_FALSE(backdrop_->activeSelf());
    ui.PushPanel(UIPanelType::SHOPPANEL);
    EXPECT_TRUE(backdrop_->activeSelf());
    // The shop now comes from the pool and takes 0.3 s, bracketed in the same way by 0.29 s and
    // 0.31 s.
    EXPECT_FLOAT_EQ(shop->_tween.duration(), 0.3f);
    run(0.29f);
    EXPECT_FALSE(shop->_tween.isComplete());
    run(0.02f);
    EXPECT_TRUE(shop->_tween.isComplete());
    EXPECT_FLOAT_EQ(shop->transform().localScale().x, 1.0f);

    // A panel without the animation opens at its own scale at once.
    EXPECT_FLOAT_EQ(panel(UIPanelType::MAINPANEL)->transform().localScale().x, 1.0f);
    EXPECT_FALSE(panel(UIPanelType::MAINPANEL)->_tween.valid());
}

TEST_F(UIManagerTest, ReenteringWhileItPopsOpenStillEndsAtFullSize) {
    auto& ui = UIManager::Instance();
    ui.PushPanel(UIPanelType::SHOPPANEL);
    run(0.05f);
    // Only a quarter of the 0.2 s has passed. If this entry took the current scale as its target,
    // the panel would stay too small for good.
    ui.PushPanel(UIPanelType::SHOPPANEL);  // half-grown
    run(0.5f);
    EXPECT_FLOAT_EQ(panel(UIPanelType::SHOPPANEL)->transform().localScale().x, 1.0f);
    EXPECT_EQ(ui.stack().size(), 1u);
}

TEST_F(UIManagerTest, AReopenFromThePoolGrowsToTheScaleThePanelHad) {
    auto& ui = UIManager::Instance();
    ui.PushPanel(UIPanelType::SHOPPANEL);
    // Lets the first animation finish, so that the resize below is not overwritten by a tween
    // still running.
    run(0.3f);
    CountingPanel* shop = panel(UIPanelType::SHOPPANEL);
    ASSERT_FLOAT_EQ(shop->transform().localScale().x, 1.0f);
    ui.BackToLasePanel();

    // Resized while hidden (a new screen size): the next opening ends there, not at 1.
    shop->transform().setLocalScale({0.8f, 0.8f, 1.0f});
    // The scale found at this push is remembered as the target before it is set to zero. That
    // holds only when no opening is in progress, as the test above shows.
    ui.PushPanel(UIPanelType::SHOPPANEL);
    EXPECT_FLOAT_EQ(shop->transform().localScale().x, 0.0f);
    run(0.4f);
    EXPECT_FLOAT_EQ(shop->transform().localScale().x, 0.8f);
    EXPECT_FLOAT_EQ(shop->transform().localScale().y, 0.8f);
}

// ---- tutorial and input -------------------------------------------------------------------------

TEST_F(UIManagerTest, TutorialOpensOnlyForPlayersWhoHaveNotFinishedIt) {
    Player::PlayerRecords records;
    Player::PlayerRecords::setCurrent(&records);
    // The tutorial row borrows the Setting template, so the opened panel is a CountingPanel and
    // panel() can return it.
    TableWrapper<UIFormData>::install(TableWrapper<UIFormData>::build(R"({"JsonUtility": [
        {"ID": 20, "Name": "Tutorial", "Path": "Test/Setting"}]})"));
    auto* go = engine::GameObject::create("GlobalUI");
    auto* global = go->addComponent<GlobalUI>();

    // A guide of 1 counts as finished and 0 as not. The finished case goes first, while the stack
    // is still empty, so the check can show that nothing was opened.
    GameManager::PlayerData().guide = 1;
    global->PreloadTutorial();
    EXPECT_TRUE(UIManager::Instance().stack().empty());

    GameManager::PlayerData().guide = 0;
    global->PreloadTutorial();
    ASSERT_EQ(UIManager::Instance().stack().size(), 1u);
    EXPECT_EQ(UIManager::Instance().current(), panel(UIPanelType::TUTORIAL));
    // The records live on this test's stack, so the static pointer to them is cleared before they
    // go out of scope.
    Player::PlayerRecords::setCurrent(nullptr);
}

TEST_F(UIManagerTest, InputFollowsEnterPauseResumeExit) {
    auto& ui = UIManager::Instance();
    ui.PushPanel(UIPanelType::MAINPANEL);
    BasePanel* main = panel(UIPanelType::MAINPANEL);
    ASSERT_NE(main->canvasGroup, nullptr);
    EXPECT_TRUE(main->canvasGroup->interactable());
    // Called on the panel directly, not through the manager, so the stack is untouched and
    // HideAllPanel still finds the panel to exit.
    main->OnPause();
    EXPECT_FALSE(main->canvasGroup->interactable());
    EXPECT_FALSE(main->canvasGroup->blocksRaycasts());
    main->OnResume();
    EXPECT_TRUE(main->canvasGroup->interactable());
    ui.HideAllPanel();
    EXPECT_FALSE(main->canvasGroup->interactable());
    EXPECT_FALSE(main->gameObject().activeSelf());
}

TEST_F(UIManagerTest, AManagerOfAGoneSceneIsReplacedWithAnEmptyPoolAndStack) {
    UIManager::Instance().PushPanel(UIPanelType::MAINPANEL);
    // A handle can report that its object is gone, where a plain pointer would dangle after the
    // destruction below.
    engine::Handle<UIManager> first(&UIManager::Instance());
    engine::destroy(&first->gameObject());
    engine::destroy(&canvas_->transform().child(1)->gameObject());  // the main panel
    // Destruction takes effect at the end of a frame, so without this step the old manager would
    // still be alive.
    engine_->step(0.01f);
    EXPECT_FALSE(first.alive());
    UIManager& second = UIManager::Instance();
    EXPECT_TRUE(second.stack().empty());
    second.PushPanel(UIPanelType::MAINPANEL);
    EXPECT_EQ(second.stack().size(), 1u);
    // A count of 1 proves a new panel was built; the old instance had already been entered once
    // and would show 2.
    EXPECT_EQ(panel(UIPanelType::MAINPANEL)->entered, 1);
}

}  // namespace
