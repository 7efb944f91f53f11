// Tests src/ui/UISound.h, UICurrencyCollect.h and LangText.h.
//
// Sections: sound player, currency collect, graphics and texts.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/time/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameRandom.h"
#include "src/sound/SoundManager.h"
#include "src/ui/BasePanel.h"
#include "src/ui/EmptyUI.h"
#include "src/ui/Gradient3.h"
#include "src/ui/LangText.h"
#include "src/ui/UICurrencyCollect.h"
#include "src/ui/UISound.h"
#include "tests/support/EngineOnClock.h"
#include "tests/support/SilentSounds.h"

using engine::audio::AudioClip;

namespace {

// ---- sound player -------------------------------------------------------------------------------

class WidgetsTest : public testsupport::EngineOnClock {
protected:
    void SetUp() override {
        // The base set-up puts the manual clock and the engine in place before anything here uses
        // them. No test on this fixture steps the engine or moves the clock, so a sound that was
        // started stays on its channel until stopAll().
        EngineOnClock::SetUp();
        // A fixed seed makes whatever is drawn through GameRandom repeat from run to run, so a
        // failing random case can be reproduced.
        GameRandom::initState(1234);
        std::vector<MyAudioClip> clips;
        for (const char* n : {"a", "b", "c", "d", "e", "f", "bgm"})
            clips.push_back({AudioClip::silent(n, 5.0), "", 1.0f});
        sm_ = testsupport::makeSoundManager(std::move(clips));
    }
    // A button with a sound player, made inactive so the player's keys are in place at wake-up.
    std::pair<engine::ui::Button*, UISound*> soundButton(std::vector<std::string> names,
                                                         PlayType type) {
        // The caller gets bare pointers and may still change fields after wake-up, as the music
        // case does with m_isBGM; the names and the type have to be set before setActive(true).
        auto* go = engine::GameObject::create("Button");
        go->setActive(false);
        auto* button = go->addComponent<engine::ui::Button>();
        auto* sound = go->addComponent<UISound>();
        sound->m_ClipsName = std::move(names);
        sound->m_Type = type;
        go->setActive(true);
        return {button, sound};
    }
    // Reads the effect channels alone, so music has to be checked through bgmSource(). Being a set
    // of names, it counts a clip that sounds on two channels once.
    std::set<std::string> playing() {
        std::set<std::string> out;
        for (int i = 0; i < SoundManager::m_sfxChannelsNumber; ++i)
            if (sm_->sfxChannel(i).isPlaying()) out.insert(sm_->sfxChannel(i).clip()->name());
        return out;
    }
    void stopAll() { sm_->StopAll(true); }

    SoundManager* sm_ = nullptr;
};

TEST_F(WidgetsTest, SoundPlayerByType) {
    auto [normal, n] = soundButton({"a", "b"}, PlayType::NormalType);
    // Two names are listed but the normal type plays just the first, so "b" must stay silent.
    normal->click();
    EXPECT_EQ(playing(), (std::set<std::string>{"a"}));
    stopAll();

    // Random: one of the three per click, and over many clicks each of them.
    auto [random, r] = soundButton({"a", "b", "c"}, PlayType::RandomType);
    std::set<std::string> heard;
    // If the three clips are equally likely, 40 clicks miss one of them with a chance of about 3 *
    // (2/3)^40, well under one in a million, so the check on `heard` is not a matter of luck.
    for (int i = 0; i < 40; ++i) {
        random->click();
        auto now = playing();
        EXPECT_EQ(now.size(), 1u);
        heard.insert(now.begin(), now.end());
        // Without this stop the clips of earlier clicks would still be sounding, and now.size()
        // would grow past 1 as soon as a different clip was drawn.
        stopAll();
    }
    EXPECT_EQ(heard, (std::set<std::string>{"a", "b", "c"}));

    auto [together, t] = soundButton({"a", "b", "c"}, PlayType::TogetherType);
    together->click();
    EXPECT_EQ(playing(), (std::set<std::string>{"a", "b", "c"}));
    stopAll();

    // Six at once is more than the manager plays: none.
    engine::LogCapture log;
    auto [six, s] = soundButton({"a", "b", "c", "d", "e", "f"}, PlayType::TogetherType);
    // The capture above is already running when this click happens, which is what lets the message
    // be found. Six names against a limit of 5 refuse the whole group; the first five are not
    // played either.
    six->click();
    EXPECT_TRUE(playing().empty());
    // The text says that the sounds played at the same time exceed the maximum, followed by the
    // limit. It is matched literally, so rewording the log line or changing the limit breaks this
    // check.
    EXPECT_TRUE(log.contains("同时播放的音效超过了最大值 : 5"));

    auto [manual, m] = soundButton({"a"}, PlayType::ManualType);
    manual->click();
    EXPECT_TRUE(playing().empty());
    m->PlaySound(0);  // the owner plays it itself
    EXPECT_EQ(playing(), (std::set<std::string>{"a"}));
    // The list has one entry, so index 3 must be ignored without a crash. The "a" started two
    // lines earlier is still sounding, hence a count of 1 and not 0.
    m->PlaySound(3);  // beyond the list: nothing more
    EXPECT_EQ(playing().size(), 1u);
}

TEST_F(WidgetsTest, SoundPlayerOnToggleMusicAndPanels) {
    auto* go = engine::GameObject::create("Toggle");
    go->setActive(false);
    auto* toggle = go->addComponent<engine::ui::Toggle>();
    auto* sound = go->addComponent<UISound>();
    // m_Type is left at its default here, and the sound comes from the change of the toggle's
    // value, made in code without any click.
    sound->m_ClipsName = {"b"};
    go->setActive(true);
    toggle->setIsOn(true);
    EXPECT_EQ(playing(), (std::set<std::string>{"b"}));
    // Clears "b" so that the two empty checks further down can fail only because of a sound
    // started after this point.
    stopAll();

    auto [music, bgm] = soundButton({"bgm"}, PlayType::NormalType);
    // Set after the object has woken up, unlike the names and the type, so the player has to read
    // this flag at the click and not keep a copy from wake-up.
    bgm->m_isBGM = true;
    music->click();
    EXPECT_TRUE(playing().empty());
    // An ASSERT, because the next line goes through the clip pointer and would crash on null if
    // the music had not been started.
    ASSERT_NE(sm_->bgmSource().clip(), nullptr);
    EXPECT_EQ(sm_->bgmSource().clip()->name(), "bgm");
    EXPECT_TRUE(sm_->nextLoop());

    // On a panel the sound player waits for the panel.
    auto* panelObject = engine::GameObject::create("Panel");
    panelObject->setActive(false);
    panelObject->addComponent<BasePanel>();
    auto* button = panelObject->addComponent<engine::ui::Button>();
    panelObject->addComponent<UISound>()->m_ClipsName = {"c"};
    panelObject->setActive(true);
    // The button and the player share the panel's object, and the same click on a plain button
    // would have played "c". The bgm started above does not disturb the check, since playing()
    // leaves music out.
    button->click();
    EXPECT_TRUE(playing().empty());
}

// ---- currency collect ---------------------------------------------------------------------------

class CurrencyTest : public testsupport::EngineOnClock {
protected:
    void SetUp() override {
        EngineOnClock::SetUp();
        GameRandom::initState(99);
        panel_ = engine::GameObject::create("Panel");
        engine::ui::ensureRect(*panel_);
        counter_ = engine::GameObject::create("GoldCounter", &panel_->transform());
        engine::ui::ensureRect(*counter_);
        // The counter and the effect are siblings under the panel, so their local positions
        // compare directly: from (0, 200) to (300, -800) is sqrt(300² + 1000²), about 1044 units
        // of flight.
        counter_->transform().setLocalPosition({300, -800, 0});
        auto* fx = engine::GameObject::create("GoldEffect", &panel_->transform());
        engine::ui::ensureRect(*fx);
        fx->transform().setLocalPosition({0, 200, 0});
        auto* iconObject = engine::GameObject::create("Icon", &fx->transform());
        engine::ui::ensureRect(*iconObject).setSize(64, 64);
        auto* icon = iconObject->addComponent<engine::ui::Image>();
        icon->setSprite("ui/icons/coin.svg");
        burst_ = fx->addComponent<UICurrencyCollect>();
        burst_->icon = icon;
        burst_->target = counter_;
        // Without this first step the template would not have been hidden yet, and the first check
        // of the burst test would fail.
        engine_->step(0.01f);  // start: the icon template hides
    }
    size_t icons() const {
        // There is no holder before a burst or after its end; that reads as 0 icons instead of
        // following a null pointer.
        return burst_->holder() ? burst_->holder()->transform().childCount() : 0;
    }
    void run(float s) {
        // Adding a half rounds to the nearest step: a product a hair under 29 for 0.29 s still
        // gives 29 steps of 0.01 s, where plain truncation would give 28.
        for (int i = 0; i < static_cast<int>(s * 100 + 0.5f); ++i) engine_->step(0.01f);
    }

    engine::GameObject* panel_ = nullptr;
    engine::GameObject* counter_ = nullptr;
    UICurrencyCollect* burst_ = nullptr;
};

TEST_F(CurrencyTest, BurstsOutPausesAndFliesToTheCounter) {
    EXPECT_FALSE(burst_->icon->gameObject().activeSelf());
    EXPECT_EQ(burst_->iconCount(), 10);
    burst_->BoombToCollectCurrency();
    // Stops the test here if nothing was started, because the lines below use holder() without a
    // null check.
    ASSERT_TRUE(burst_->isPlaying());
    EXPECT_EQ(icons(), 10u);
    // Taken before any step, as the centre from which the spread of the icons is measured.
    const engine::Vec3 origin = burst_->holder()->transform().position();

    run(0.29f);  // out on the disc of radius 150 around the origin
    for (size_t i = 0; i < icons(); ++i) {
        const auto p = burst_->holder()->transform().child(i)->position();
        // The small extra allows for float rounding for an icon that lands right on the rim of the
        // disc.
        EXPECT_LE((p - origin).length(), 150.0f + 1e-3f);
    }
    // A second burst while one plays is ignored.
    burst_->BoombToCollectCurrency();
    // A second burst that was let through would show here as 20 icons, or as a fresh holder with
    // its icons back at the start.
    EXPECT_EQ(icons(), 10u);

    const engine::Vec3 counter = counter_->transform().position();
    const float away = (origin - counter).length();
    run(0.3f);  // the pause: nothing moves
    run(0.5f);  // nearly all of the flight
    for (size_t i = 0; i < icons(); ++i) {
        const auto p = burst_->holder()->transform().child(i)->position();
        // At 1.09 s each icon has to be within 8 % of the full distance, about 84 of 1044 units.
        // The last 0.1 s then ends the flight and removes the holder.
        EXPECT_LT((p - counter).length(), 0.08f * away);
    }
    run(0.1f);
    EXPECT_FALSE(burst_->isPlaying());
    EXPECT_EQ(burst_->holder(), nullptr);
}

TEST_F(CurrencyTest, StopRemovesTheIconsAndTheNextBurstStartsFresh) {
    burst_->BoombToCollectCurrency();
    // Stops the burst well inside its outward phase, when all its icons still exist.
    run(0.1f);
    engine::GameObject* first = burst_->holder();
    burst_->StopAni();
    EXPECT_FALSE(burst_->isPlaying());
    EXPECT_EQ(burst_->holder(), nullptr);
    // No frame is stepped between StopAni() and this count, so a holder that stayed in the
    // hierarchy until the end of a frame would make it fail.
    EXPECT_EQ(panel_->transform().find("GoldEffect")->childCount(), 1u);  // only the icon template
    burst_->BoombToCollectCurrency();
    EXPECT_TRUE(burst_->isPlaying());
    EXPECT_NE(burst_->holder(), first);
    EXPECT_EQ(icons(), 10u);
}

TEST(CurrencyCount, ClampedBetweenFewestAndMost) {
    const struct {
        int maxIcon, minIcon, maxCurrency, expected;
    } cases[] = {{10, 5, 5, 10}, {10, 5, 10, 10}, {10, 5, 20, 5}, {8, 3, 2, 8}, {10, 5, 0, 5}};
    for (const auto& c : cases) {
        // Built on the stack with no game object or engine, so iconCount() has to work from these
        // three fields alone. Between limits of 10 and 5, a maxCurrency of 5 or 10 gives the most
        // icons and 20 the fewest; 0 is valid input and gives the fewest as well.
        UICurrencyCollect u;
        u.maxIcon = c.maxIcon;
        u.minIcon = c.minIcon;
        u.maxCurrency = c.maxCurrency;
        EXPECT_EQ(u.iconCount(), c.expected)
            << c.maxIcon << " " << c.minIcon << " " << c.maxCurrency;
    }
}

// ---- graphics and texts -------------------------------------------------------------------------

TEST(Gradient3Test, ColoursFromBottomToTopPerByte) {
    Gradient3 g;
    g.topColor = {255, 200, 0, 255};
    g.bottomColor = {55, 0, 100, 55};
    // Two triangles of a 100 x 40 rect at y 10..50 (y grows downwards), a stale colour on each.
    std::vector<UIVertex> quad = {{{0, 10}, {9, 9, 9, 9}},   {{100, 10}, {9, 9, 9, 9}},
                                  {{100, 50}, {9, 9, 9, 9}}, {{0, 10}, {9, 9, 9, 9}},
                                  {{100, 50}, {9, 9, 9, 9}}, {{0, 50}, {9, 9, 9, 9}},
                                  {{50, 30}, {9, 9, 9, 9}}};
    // The stale 9s must be replaced, not blended in, and that includes alpha. Vertex 6 lies
    // halfway at y 30 and gets the mean of both ends: (255 + 55) / 2 = 155 for red and alpha, 200
    // / 2 = 100 for green, 100 / 2 = 50 for blue.
    g.modifyMesh(quad);
    const struct {
        size_t vertex;
        engine::render::Rgba want;
    } cases[] = {{0, {255, 200, 0, 255}},
                 {1, {255, 200, 0, 255}},
                 {2, {55, 0, 100, 55}},
                 {5, {55, 0, 100, 55}},
                 {6, {155, 100, 50, 155}}};
    for (const auto& c : cases) {
        const auto got = quad[c.vertex].color;
        // Compared as ints so that a mismatch prints as numbers and not as characters.
        EXPECT_EQ((std::vector<int>{got.r, got.g, got.b, got.a}),
                  (std::vector<int>{c.want.r, c.want.g, c.want.b, c.want.a}))
            << "vertex " << c.vertex;
    }

    // No height: the top colour.
    std::vector<UIVertex> flat = {{{0, 5}, {}}, {{10, 5}, {}}, {{20, 5}, {}}};
    // All vertices share y 5, so there is no span to divide by. Green is enough to tell the ends
    // apart: 200 at the top, 0 at the bottom.
    g.modifyMesh(flat);
    for (const auto& v : flat) EXPECT_EQ(v.color.g, 200);
}

TEST_F(WidgetsTest, EmptyGraphicCatchesThePointerButDrawsNothing) {
    auto* canvas = engine::GameObject::create("Canvas");
    engine::ui::ensureRect(*canvas);
    canvas->addComponent<engine::ui::Canvas>();
    canvas->addComponent<engine::ui::CanvasScaler>();
    auto* area = engine::GameObject::create("TouchArea", &canvas->transform());
    engine::ui::ensureRect(*area).setSize(200, 200);
    area->addComponent<EmptyUI>();
    auto& ui = engine::ui::UiSystem::of(*engine_);
    engine::render::DrawList list;
    ui.buildDrawList(list);
    EXPECT_TRUE(list.quads().empty());
    // The area sits in the middle of the 1080 x 1920 screen and covers x 440..640, y 860..1060.
    // The second point is on the canvas but outside the area, so the canvas itself must not catch
    // the pointer.
    EXPECT_EQ(ui.raycast({540, 960}).gameObject, area);
    EXPECT_EQ(ui.raycast({100, 100}).gameObject, nullptr);
}

TEST_F(WidgetsTest, GradientColoursTheGraphicItSitsOn) {
    engine::render::SoftwareBackend backend({1080, 1920});
    if (!backend.ok()) GTEST_SKIP() << "no software renderer";
    auto* canvas = engine::GameObject::create("Canvas");
    engine::ui::ensureRect(*canvas);
    canvas->addComponent<engine::ui::Canvas>();
    canvas->addComponent<engine::ui::CanvasScaler>();
    // Left: a plain bar; right: the same under a half-faded group, whose fade still applies.
    const auto bar = [&](float x, engine::Transform* parent) {
        auto* go = engine::GameObject::create("Bar", parent);
        engine::ui::ensureRect(*go).setSize(200, 400);
        engine::ui::ensureRect(*go).setAnchoredPosition({x, 0});
        // This green must not show while the gradient is on: the expected pixels have no green at
        // all. It comes back in the last check.
        go->addComponent<engine::ui::Image>()->setColor(engine::Color{0.2f, 0.9f, 0.3f, 1.0f});
        auto* g = go->addComponent<Gradient3>();
        g->topColor = {255, 0, 0, 255};
        g->bottomColor = {0, 0, 255, 255};
        return go;
    };
    bar(-200, &canvas->transform());
    auto* faded = engine::GameObject::create("Faded", &canvas->transform());
    engine::ui::ensureRect(*faded);
    faded->addComponent<engine::ui::CanvasGroup>()->setAlpha(0.5f);
    bar(200, &faded->transform());

    engine::render::DrawList list;
    engine::ui::UiSystem::of(*engine_).buildDrawList(list);
    // Over black, a bar at half alpha shows as half its channel values, which is what the second
    // pair of samples relies on.
    backend.setClearColor(engine::render::kBlack);
    backend.beginFrame();
    backend.submit(list);
    backend.endFrame();
    // The bars span y 760..1160; x 240..440 and 640..840.
    const struct {
        int x, y;
        engine::render::Rgba want;
    } cases[] = {{340, 761, {254, 0, 1, 255}},  {340, 960, {128, 0, 127, 255}},
                 {340, 1158, {1, 0, 254, 255}}, {740, 761, {127, 0, 0, 255}},
                 {740, 1158, {0, 0, 127, 255}}, {540, 960, {0, 0, 0, 255}}};
    for (const auto& c : cases) {
        // Row 761 is about 1.5 of 400 units below the top edge, so blue has reached 255 * 1.5 /
        // 400, about 1, and red is 254; the faded bar halves that to 127. The point at x 540 lies
        // between the bars and shows the clear colour. The tolerance of 3 absorbs rounding.
        const auto got = backend.pixel(c.x, c.y);
        EXPECT_NEAR(got.r, c.want.r, 3) << c.x << "," << c.y;
        EXPECT_NEAR(got.g, c.want.g, 3) << c.x << "," << c.y;
        EXPECT_NEAR(got.b, c.want.b, 3) << c.x << "," << c.y;
    }

    // Switched off, the bar shows its own colour again.
    canvas->transform().find("Bar")->gameObject().getComponent<Gradient3>()->setEnabled(false);
    // The list from the first build is used again, so building has to replace its contents; if
    // quads were appended, quad 0 would still be the old one with corner colours.
    engine::ui::UiSystem::of(*engine_).buildDrawList(list);
    ASSERT_FALSE(list.quads().empty());
    EXPECT_FALSE(list.quads()[0].cornerColors);
    // The bar's own colour in bytes: 0.2 * 255 = 51, 0.9 * 255 = 229.5 rounded to 230, 0.3 * 255 =
    // 76.5 rounded to 77.
    EXPECT_EQ(list.quads()[0].tint, (engine::render::Rgba{51, 230, 77, 255}));
}

TEST_F(WidgetsTest, LanguageTextWithoutATableShowsItsId) {
    auto* go = engine::GameObject::create("Caption");
    go->setActive(false);
    auto* text = go->addComponent<engine::ui::Text>();
    // Set while the object is inactive, so the id is there when the component wakes. With no table
    // loaded, the text falls back to the id in decimal.
    go->addComponent<LangText>()->textId_ = 40015;
    go->setActive(true);
    EXPECT_EQ(text->text(), "40015");
}

}  // namespace
