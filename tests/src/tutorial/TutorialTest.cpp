// Tests src/tutorial/Tutorial.h through the real boot, the real main screen and its markers,
// headless on the manual clock, with real pointer input: a new player led from the first cat
// through the first merge to the run button and the end, each step's marker, a trigger that
// waits for its marker, dead taps, and a restart in the middle of a step.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Text.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/board/UI_GridPanel.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "src/tables/GameConfigData.h"
#include "src/tutorial/Tutorial.h"
#include "tests/support/BootedGameTest.h"

namespace {

using engine::ui::Point;

// The board's first two cells and the bottom bar's buttons, in layout space.
constexpr Point kCell0{272, 742}, kCell1{540, 742}, kBuy{540, 1795}, kStart{995, 1795};
constexpr Point kDeadSpot{540, 1450};  // inside the board, below its cells

class TutorialTest : public BootedGameTest {
protected:
    UI_Main& boot() {
        startGame();
        EXPECT_NE(UI_Main::mInstance, nullptr);
        return *UI_Main::mInstance;
    }
    static engine::ui::EventSystem& events() {
        return engine::ui::UiSystem::of(engine::Engine::instance()).events();
    }
    void tap(Point p) {
        events().pointerDown(p);
        frames(1);
        events().pointerUp(p);
        frames(1);
    }
    void drag(Point from, Point to) {
        events().pointerDown(from);
        for (int i = 1; i <= 6; ++i) {
            events().pointerMove(
                {from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
            frames(1);
        }
        events().pointerUp(to);
        frames(1);
    }
    // The step on screen and the object its marker points at.
    static void expectStep(int32_t step, engine::GameObject* button) {
        Tutorial* t = Tutorial::Active;
        ASSERT_NE(t, nullptr) << step;
        EXPECT_TRUE(t->stepShown()) << step;
        EXPECT_EQ(t->m_curstep, step);
        EXPECT_EQ(t->m_curinfo.m_button.get(), button) << step;
        EXPECT_EQ(Tutorial::storedStep(), step);
        // The window frame stands on the marked object.
        const engine::Vec3 ring = t->m_mask->transform().position();
        const engine::Vec3 at = button->transform().position();
        EXPECT_NEAR(ring.x, at.x, 0.5f) << step;
        EXPECT_NEAR(ring.y, at.y, 0.5f) << step;
    }
    static engine::GameObject* named(UI_Main& main, const char* name) {
        engine::Transform* t = main.transform().find(name);
        return t ? &t->gameObject() : nullptr;
    }
    // Lays the interface out after every frame, as drawing it does (rects follow a new shape).
    void afterFrame() override {
        if (layoutEachFrame_) engine::ui::UiSystem::of(engine::Engine::instance()).layout();
    }
    bool layoutEachFrame_ = false;
    static size_t cats(int32_t catId) {
        size_t n = 0;
        for (const auto& r : GameManager::PlayerData().CatAllDataList) n += r.CatId == catId;
        return n;
    }
};

TEST_F(TutorialTest, ANewPlayerIsLedFromTheFirstCatThroughTheFirstMergeToTheRunAndTheEnd) {
    UI_Main& main = boot();
    ASSERT_NE(Tutorial::Active, nullptr);
    EXPECT_FALSE(Tutorial::Active->stepShown());  // laid out 0.3 s after the trigger
    seconds(0.4);
    // Step 10: the buy button, darkened around, with its hint; the tap goes through and buys.
    expectStep(10, &main.m_BuyBtn->gameObject());
    EXPECT_TRUE(Tutorial::Active->m_black->activeInHierarchy());
    EXPECT_EQ(Tutorial::Active->m_tips->text(), Global::GetString(40102));
    EXPECT_TRUE(Tutorial::Active->m_bgmask->raycastTarget());
    tap(kBuy);
    EXPECT_EQ(cats(1), 2u);
    seconds(0.4);

    // Step 12: the second cell, no dark layer, the overlay lets drags through to the board.
    expectStep(12, named(main, "TutorialDrag"));
    EXPECT_FALSE(Tutorial::Active->m_black->activeInHierarchy());
    EXPECT_FALSE(Tutorial::Active->m_bgmask->raycastTarget());
    EXPECT_EQ(Tutorial::Active->m_tips->text(), Global::GetString(40103));
    EXPECT_EQ(GameManager::PlayerData().guide, 0);
    drag(kCell1, kCell0);
    EXPECT_EQ(cats(2), 1u);
    EXPECT_EQ(GameManager::PlayerData().guide, 1);
    seconds(0.4);

    // Step 13: the run button; tapping it ends the guide for good.
    expectStep(13, &main.m_StartGameBtn->gameObject());
    EXPECT_TRUE(Tutorial::Active->m_bgmask->raycastTarget());
    tap(kStart);
    frames(2);
    EXPECT_EQ(Tutorial::Active, nullptr);
    EXPECT_EQ(Tutorial::storedStep(), -1);
    EXPECT_EQ(GameManager::PlayerData().guide, 1);

    // A restart does not bring it back.
    game_.reset();
    boot();
    seconds(0.5);
    EXPECT_EQ(Tutorial::Active, nullptr);
}

// The darkening is a small picture with the hole and plain fills around it: a picture as big as
// the reach it needs (4400 px) is more than many phones' graphics can hold (4096), and 77 MB.
TEST_F(TutorialTest, TheDarkeningCoversTheWholeScreenButTheHoleWithPicturesPhonesCanHold) {
    UI_Main& main = boot();
    layoutEachFrame_ = true;
    seconds(0.4);
    expectStep(10, &main.m_BuyBtn->gameObject());
    engine::GameObject* black = Tutorial::Active->m_black;
    ASSERT_TRUE(black->activeInHierarchy());
    std::vector<engine::render::Rect> dark;
    for (auto* img : black->getComponentsInChildren<engine::ui::Image>()) {
        const engine::render::Rect r = img->rectTransform().worldBounds();
        if (!img->sprite().empty()) {
            EXPECT_LE(r.w, 4096.0f) << img->gameObject().name();
            EXPECT_LE(r.h, 4096.0f) << img->gameObject().name();
        }
        dark.push_back(r);
    }
    const engine::Vec3 hole = main.m_BuyBtn->gameObject().transform().position();
    const auto covered = [&](float x, float y) {
        for (const auto& r : dark)
            if (x >= r.x && x <= r.right() && y >= r.y && y <= r.bottom()) return true;
        return false;
    };
    // Every point of the screen on a coarse grid is under the darkening, the hole's too (the
    // picture with the hole covers it).
    for (float y = 0; y <= 1920; y += 60)
        for (float x = 0; x <= 1080; x += 60) EXPECT_TRUE(covered(x, y)) << x << "," << y;
    EXPECT_TRUE(covered(hole.x, hole.y));
}

TEST_F(TutorialTest, ARestartInTheMiddleOfAStepResumesAtTheStoredStep) {
    boot();
    seconds(0.4);
    tap(kBuy);
    seconds(0.1);  // the drag step is asked for, not yet laid out
    ASSERT_EQ(Tutorial::storedStep(), 12);
    game_.reset();

    UI_Main& main = boot();
    seconds(0.4);
    expectStep(12, named(main, "TutorialDrag"));
    EXPECT_EQ(cats(1), 2u);  // the board came back as it was, no second first cat
    drag(kCell1, kCell0);
    seconds(0.4);
    expectStep(13, &main.m_StartGameBtn->gameObject());
}

TEST_F(TutorialTest, AStepAskedForBeforeItsMarkerShowsOnceTheMarkerRegisters) {
    UI_Main& main = boot();
    seconds(0.4);
    Tutorial::Trigger(77);
    EXPECT_EQ(Tutorial::Active->m_waiting, 77);
    seconds(1);
    EXPECT_EQ(Tutorial::Active->m_curstep, 10);  // nothing to show yet: the old step stays

    auto* button = engine::GameObject::create("LateButton", &main.transform());
    auto* marker = button->addComponent<TutorialManager>();
    marker->m_step = 77;
    marker->m_next = -1;
    marker->m_lang = 40104;
    frames(1);
    EXPECT_EQ(Tutorial::Active->m_waiting, -1);
    EXPECT_TRUE(Tutorial::Active->showPending());
    seconds(0.2);
    EXPECT_NE(Tutorial::Active->m_curstep, 77);
    seconds(0.15);
    expectStep(77, button);
    EXPECT_EQ(Tutorial::Active->m_tips->text(), Global::GetString(40104));
}

TEST_F(TutorialTest, FiveDeadTapsInARowEndTheGuideAndATapOnAButtonResetsTheCount) {
    boot();
    seconds(0.4);
    for (int i = 0; i < 4; ++i) tap(kDeadSpot);
    ASSERT_NE(Tutorial::Active, nullptr);
    tap(kBuy);  // reaches the buy button
    seconds(0.4);
    // The drag step lets taps through: back to a catching step first.
    Tutorial::Trigger(10);
    seconds(0.4);
    for (int i = 0; i < 4; ++i) tap(kDeadSpot);
    ASSERT_NE(Tutorial::Active, nullptr);
    tap(kDeadSpot);
    frames(2);
    EXPECT_EQ(Tutorial::Active, nullptr);
    EXPECT_EQ(Tutorial::storedStep(), -1);
    EXPECT_EQ(GameManager::PlayerData().guide, GameConfigData::MaxGuideId);
    EXPECT_EQ(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)->guide,
              GameConfigData::MaxGuideId);
}

// Each step's hint bubble as drawn, on a phone, a tablet and a landscape window, in English and
// Chinese: on the screen, beside its button with the tail towards it, never under the finger
// (anywhere on its path) nor under the guide cat, and "跑酷" on one line.
TEST_F(TutorialTest, TheHintStandsBesideItsButtonClearOfTheFingerAtEveryScreenShape) {
    using engine::ui::Rect;
    auto bounds = [](engine::GameObject* go) {
        return engine::ui::RectTransform::of(*go)->worldBounds();
    };
    auto overlap = [](Rect a, Rect b) {
        return a.x < b.right() - 1 && b.x < a.right() - 1 && a.y < b.bottom() - 1 &&
               b.y < a.bottom() - 1;
    };
    struct Shape {
        int w, h;
    };
    layoutEachFrame_ = true;
    for (const Shape shape : {Shape{540, 960}, Shape{1440, 1920}, Shape{1920, 1080}}) {
        for (const Language lang : {Language::English, Language::ChineseSimplified}) {
            SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) +
                         (lang == Language::English ? " en" : " zh"));
            game_.reset();
            engine::Prefs::deleteKey(Tutorial::kStepKey);
            JsonHelper::Save(CacheKey::PlayerData, Player::PlayerData{});
            engine::Prefs::setInt("language", static_cast<int32_t>(lang));
            engine::ui::Screen::setResolution(shape.w, shape.h);
            UI_Main& main = boot();
            auto& ui = engine::ui::UiSystem::of(engine::Engine::instance());
            const Point layout = ui.layoutSize();
            // Layout space to the main screen's own 1080 x 1920, where the bot's points are.
            auto onMain = [&](Point p) {
                const Rect r = engine::ui::RectTransform::of(main.gameObject())->worldBounds();
                return Point{r.x + p.x * r.w / 1080, r.y + p.y * r.h / 1920};
            };
            auto check = [&](int32_t step, engine::GameObject* button) {
                seconds(0.4);
                ASSERT_NE(Tutorial::Active, nullptr);
                Tutorial& t = *Tutorial::Active;
                ASSERT_EQ(t.m_curstep, step);
                engine::GameObject* bubble = &t.m_tipsObj->transform().find("Bubble")->gameObject();
                engine::GameObject* cat = &t.m_tipsObj->transform().find("GuideCat")->gameObject();
                const Rect b = bounds(bubble), btn = bounds(button);
                EXPECT_GE(b.x, 0.0f) << step;
                EXPECT_GE(b.y, 0.0f) << step;
                EXPECT_LE(b.right(), layout.x) << step;
                EXPECT_LE(b.bottom(), layout.y) << step;
                // Beside the button: the nearer edge close to it, the tail over or near it.
                const bool above = b.bottom() <= btn.y + 1;
                EXPECT_TRUE(above || b.y >= btn.bottom() - 1) << step << ": on the button";
                const float gap = above ? btn.y - b.bottom() : b.y - btn.bottom();
                EXPECT_LT(gap, 260.0f) << step;
                const bool tailRight = bubble->transform().localScale().x < 0;
                const float tail =
                    tailRight ? b.right() - b.w * Tutorial::kTailAt : b.x + b.w * Tutorial::kTailAt;
                EXPECT_GT(tail, btn.x - 60) << step;
                EXPECT_LT(tail, btn.right() + 60) << step;
                EXPECT_EQ(bubble->transform().localScale().y < 0, !above) << step << ": tail";
                // The finger over a whole cycle of its animation, and the guide cat.
                for (int f = 0; f < 50; ++f) {
                    frames(1);
                    ASSERT_FALSE(overlap(bounds(t.m_finger), b)) << step << " frame " << f;
                }
                EXPECT_FALSE(overlap(bounds(cat), bounds(&t.m_tips->gameObject()))) << step;
                // A joined Chinese word stays on one line.
                engine::render::TextLayout lines;
                const Rect text = bounds(&t.m_tips->gameObject());
                engine::render::FontCache::instance().layout(t.m_tips->text(), t.m_tips->style(),
                                                             text.w, text.h, lines);
                for (const auto& line : lines.lines) {
                    const std::string_view s =
                        std::string_view(t.m_tips->text()).substr(line.begin, line.length);
                    EXPECT_FALSE(s.ends_with("跑") || s.ends_with("跑\u2060")) << t.m_tips->text();
                }
            };
            check(10, &main.m_BuyBtn->gameObject());
            tap(onMain(kBuy));
            check(12, named(main, "TutorialDrag"));
            drag(onMain(kCell1), onMain(kCell0));
            check(13, &main.m_StartGameBtn->gameObject());
        }
    }
}

TEST_F(TutorialTest, AScreenResizeLaysTheStepOutAgainAFifthOfASecondLater) {
    UI_Main& main = boot();
    seconds(0.4);
    expectStep(10, &main.m_BuyBtn->gameObject());
    auto& ui = engine::ui::UiSystem::of(engine::Engine::instance());
    const float before = Tutorial::Active->m_mask->transform().localPosition().y;
    engine::ui::Screen::setResolution(1080, 2340);  // a tall phone: the main screen shrinks
    ui.layout();
    frames(6);
    EXPECT_FLOAT_EQ(Tutorial::Active->m_mask->transform().localPosition().y, before);
    seconds(0.2);
    ui.layout();
    EXPECT_GT(std::abs(Tutorial::Active->m_mask->transform().localPosition().y - before), 50.0f);
    expectStep(10, &main.m_BuyBtn->gameObject());
}

}  // namespace
