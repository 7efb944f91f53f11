// Tests the components of engine/ui on scene objects: rect placement under a canvas scaler,
// layout groups, toggles, sliders and the effect stand-ins.
//
// Sections: rects and layout, controls, effects and tints.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::GameObject;
using engine::ui::ensureRect;
using engine::ui::Rect;

// Builds small scene trees from inline JSON, drives them with layout passes, pointer events and
// frames of the manual clock, and compares the outcome with numbers worked out by hand. Positions
// are in layout space, where y grows downward and the 1080 x 1920 reference screen has its centre
// at (540, 960). A test changes a tree, runs the layout or a frame where the change needs one, and
// only then reads bounds or component state. The order of the frames matters in the effect tests,
// since clips and particles go on from the time that earlier steps used up.
void expectBounds(GameObject* go, Rect want, const std::string& what) {
    const Rect b = ensureRect(*go).worldBounds();
    EXPECT_NEAR(b.x, want.x, 0.05) << what;
    EXPECT_NEAR(b.y, want.y, 0.05) << what;
    EXPECT_NEAR(b.w, want.w, 0.05) << what;
    EXPECT_NEAR(b.h, want.h, 0.05) << what;
}

// With match 0 the layout width stays 1080 and the height follows the screen's aspect. The
// children of Bottom and Board state no positions, so whatever the tests find there was placed by
// the layout groups.
constexpr const char* kFrame = R"({
  "name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "match": 0}],
  "children": [
    {"name": "Top", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 200]}},
    {"name": "Bottom", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "size": [1000, 240], "pos": [0, -20]},
     "components": [{"type": "HorizontalLayoutGroup", "padding": [20, 20, 20, 20], "spacing": 30,
                     "childAlignment": "MiddleCenter"}],
     "children": [{"name": "B0", "rect": {"size": [200, 200]}},
                  {"name": "B1", "rect": {"size": [200, 160]}},
                  {"name": "Off", "active": false, "rect": {"size": [200, 200]}},
                  {"name": "B2", "rect": {"size": [200, 200]}}]},
    {"name": "Board", "rect": {"size": [900, 900]},
     "components": [{"type": "GridLayoutGroup", "cellSize": [200, 200], "spacing": [25, 25],
                    "constraint": "columns", "constraintCount": 4, "childAlignment": "MiddleCenter"}],
     "children": [{"name": "0"}, {"name": "1"}, {"name": "2"}, {"name": "3"}, {"name": "4"}]}
  ]})";

class WidgetsTest : public uitest::UiTest {};

// ---- rects and layout ---------------------------------------------------------------------------

TEST_F(WidgetsTest, RectsFollowTheScreenAndLayoutGroups) {
    // The last column is h * 1080 / w. The 540 x 960 screen is half the reference in both
    // directions, so its layout is 1920 high again and its rects match those of the first screen.
    struct Screen {
        int w, h;
        float layoutH;
    } screens[] = {{1080, 1920, 1920}, {1080, 2340, 2340}, {540, 960, 1920}};
    for (const auto& s : screens) {
        // The resolution is static state shared by the whole program. The fixture's constructor
        // sets it back to 1080 x 1920 for the next test.
        engine::ui::Screen::setResolution(s.w, s.h);
        GameObject* root = make(kFrame);
        ASSERT_TRUE(root);
        // No frame is stepped here, so the layout has to be asked for before any bounds are
        // compared.
        ui().layout();
        const std::string on = std::to_string(s.w) + "x" + std::to_string(s.h);
        EXPECT_NEAR(ui().layoutSize().y, s.layoutH, 0.05) << on;
        expectBounds(find(root, "Top"), {0, 0, 1080, 200}, "top bar " + on);
        // The anchor and pivot are both bottom centre and the position is 20 up, so the lower edge
        // lies at layoutH - 20 and the upper one 240 above that. The left edge is 540 - 500 = 40.
        expectBounds(find(root, "Bottom"), {40, s.layoutH - 260, 1000, 240}, "bottom bar " + on);
        // Row of three (the inactive one takes no place): 660 wide, centred in the 960 inside.
        const float rowY = s.layoutH - 260;
        // From the left: 40 is the bar's own edge, 20 the padding, and 150 half of the 300 that a
        // 660 wide row leaves free in 960.
        expectBounds(find(root, "Bottom/B0"), {40 + 20 + 150, rowY + 20, 200, 200}, "B0 " + on);
        // One place further is 200 of width plus 30 of spacing. B1 is 160 high in an inner height
        // of 200, so centring puts it 20 lower than its neighbours.
        expectBounds(find(root, "Bottom/B1"), {40 + 20 + 150 + 230, rowY + 40, 200, 160},
                     "B1 " + on);
        expectBounds(find(root, "Bottom/B2"), {40 + 20 + 150 + 460, rowY + 20, 200, 200},
                     "B2 " + on);
        // Grid of 4 columns, 2 rows: 875 x 425, centred in the board.
        const float boardX = 90, boardY = s.layoutH / 2 - 450;
        // The offsets are half of what the grid leaves free in the 900 board: (900 - 875) / 2 =
        // 12.5 across and (900 - 425) / 2 = 237.5 down.
        expectBounds(find(root, "Board/0"), {boardX + 12.5f, boardY + 237.5f, 200, 200},
                     "cell 0 " + on);
        // The fifth cell opens the second row, 200 + 25 below the first. A row that is not full
        // still starts at the left column instead of being centred by itself.
        expectBounds(find(root, "Board/4"), {boardX + 12.5f, boardY + 462.5f, 200, 200},
                     "cell 4 " + on);
        engine::destroyImmediate(root);
    }
}

TEST_F(WidgetsTest, AnchoredPositionSurvivesResizesAndTransformMoves) {
    GameObject* root = make(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Panel", "rect": {"size": [400, 300]},
        "children": [{"name": "Corner", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
                                                 "size": [50, 50], "pos": [-10, 10]}}]}]})");
    GameObject* panel = find(root, "Panel");
    GameObject* corner = find(root, "Panel/Corner");
    // The panel's right edge is 540 + 200 = 740. The corner's pivot is its own right edge, held 10
    // inside, so its left edge is 740 - 10 - 50 = 680. No layout pass is asked for before this
    // check.
    expectBounds(corner, {540 + 200 - 60, 960 - 150 + 10, 50, 50}, "at first");

    // Growing from 400 to 600 about the centre moves the right edge by 100. The corner has to
    // follow while its anchored offset stays -10.
    ensureRect(*panel).setSizeDelta({600, 300});
    ui().layout();
    expectBounds(corner, {540 + 300 - 60, 960 - 150 + 10, 50, 50}, "wider parent");
    EXPECT_NEAR(ensureRect(*corner).anchoredPosition().x, -10, 1e-4);

    // Moving the transform (as a tween does) is a move of the anchored position.
    engine::Vec3 lp = corner->transform().localPosition();
    // Going around the rect on purpose: the next layout pass must take the 30 over into the
    // anchored position, from -10 to -40, and not put the corner back where it was.
    corner->transform().setLocalPosition({lp.x - 30, lp.y, 0});
    ui().layout();
    EXPECT_NEAR(ensureRect(*corner).anchoredPosition().x, -40, 1e-4);
    // The left edge is now 840 - 40 - 50 = 750.
    expectBounds(corner, {540 + 300 - 90, 960 - 150 + 10, 50, 50}, "moved");

    // Scale and rotation of a parent carry the corners along.
    panel->transform().setLocalScale({0.5f, 0.5f, 1});
    // Half size about the central pivot turns 600 x 300 into 300 x 150 around the same centre. No
    // layout pass runs in between, so the bounds must take in the transform as it stands.
    expectBounds(panel, {540 - 150, 960 - 75, 300, 150}, "scaled panel");
    // A quarter turn swaps the two sides of the scaled panel, 300 x 150 becoming 150 x 300. The
    // sizes alone are compared.
    panel->transform().setLocalRotationZ(90);
    const Rect r = ensureRect(*panel).worldBounds();
    EXPECT_NEAR(r.w, 150, 0.05);
    EXPECT_NEAR(r.h, 300, 0.05);
}

// The layout pass leaves alone a rect whose parent rect has not changed; after any sequence of
// changes the tree must sit exactly where laying out every rect afresh puts it.
TEST_F(WidgetsTest, ALayoutPassAfterChangesMatchesLayingOutEveryRectAfresh) {
    GameObject* root = make(kFrame);
    ASSERT_TRUE(root);
    ui().layout();
    std::vector<GameObject*> all;
    // A lambda has no name for itself, so it is handed in as `self` to recurse. The walk lists a
    // parent before its children, and the relayout below depends on that order.
    const auto collect = [&](auto& self, GameObject* go) -> void {
        all.push_back(go);
        for (engine::Transform* c : go->transform().children()) self(self, &c->gameObject());
    };
    collect(collect, root);

    // The changes add up: each one starts from the tree as the previous one left it, so their
    // order is part of the test. The first makes the screen wider than the reference, which
    // shrinks the layout height to 1920 * 1080 / 1440 = 1440.
    const std::function<void()> changes[] = {
        [] { engine::ui::Screen::setResolution(1440, 1920); },
        [&] {
            ensureRect(*find(root, "Bottom")).setSizeDelta({1200, 300});
        },
        [&] { find(root, "Bottom/B1")->setActive(false); },
        [&] { find(root, "Bottom/Off")->setActive(true); },
        [&] {
            // This cell belongs to the grid, so its anchors change while the group is still in
            // charge of its place.
            ensureRect(*find(root, "Board/2")).setAnchors({0, 0}, {1, 1});
        },
        [&] {
            ensureRect(*find(root, "Top")).setPivot({0, 1});
        },
        [] { engine::ui::Screen::setResolution(1080, 2340); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        // The pass under test, free to skip the rects it takes to be unchanged.
        ui().layout();
        // The pass leaves inactive objects where they were; so does this comparison.
        std::vector<GameObject*> shown;
        for (GameObject* go : all)
            if (go->activeInHierarchy()) shown.push_back(go);
        // These bounds must be copied before layoutNow runs, since the forced layout works on the
        // same rects.
        std::vector<Rect> passed;
        for (GameObject* go : shown) passed.push_back(ensureRect(*go).worldBounds());
        for (GameObject* go : shown) ensureRect(*go).layoutNow();  // parents first
        ui().layout();  // then the groups place their children again
        for (size_t k = 0; k < shown.size(); ++k) {
            const Rect fresh = ensureRect(*shown[k]).worldBounds();
            // Equality is exact, with no tolerance. Both ways should come to the same floats, and
            // a tolerance would let small drift from skipped rects go unnoticed.
            EXPECT_TRUE(fresh.x == passed[k].x && fresh.y == passed[k].y &&
                        fresh.w == passed[k].w && fresh.h == passed[k].h)
                << "change " << i << ": " << shown[k]->name();
        }
    }
}

// ---- controls -----------------------------------------------------------------------------------

TEST_F(WidgetsTest, TogglesInAGroupAndSliders) {
    // The paths in "group", "checkmark" and "fill" start below the root, just like those given to
    // find().
    GameObject* root = make(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Tabs", "components": [{"type": "ToggleGroup"}], "rect": {"size": [600, 100]},
         "children": [
          {"name": "T0", "rect": {"size": [100, 100], "pos": [-200, 0]}, "components": [{"type": "Image"},
            {"type": "Toggle", "isOn": true, "group": "Tabs", "checkmark": "Tabs/T0/Mark"}],
           "children": [{"name": "Mark"}]},
          {"name": "T1", "rect": {"size": [100, 100], "pos": [200, 0]}, "components": [{"type": "Image"},
            {"type": "Toggle", "group": "Tabs", "checkmark": "Tabs/T1/Mark"}],
           "children": [{"name": "Mark"}]}]},
        {"name": "Volume", "rect": {"size": [500, 40], "pos": [0, 300]},
         "components": [{"type": "Image"}, {"type": "Slider", "min": 0, "max": 10, "value": 5, "fill": "Volume/Fill"}],
         "children": [{"name": "Fill", "rect": {"stretch": true}, "components": [{"type": "Image"}]}]}
      ]})");
    ASSERT_TRUE(root);
    auto* t0 = find(root, "Tabs/T0")->getComponent<engine::ui::Toggle>();
    auto* t1 = find(root, "Tabs/T1")->getComponent<engine::ui::Toggle>();
    // Both toggles write to one list, so the order of events between them can be checked and not
    // just their number.
    std::vector<std::string> heard;
    t0->onValueChanged().addListener([&](bool on) { heard.push_back(on ? "t0 on" : "t0 off"); });
    t1->onValueChanged().addListener([&](bool on) { heard.push_back(on ? "t1 on" : "t1 off"); });
    // The marks must agree with isOn straight after the tree is made, before any frame or click.
    EXPECT_TRUE(find(root, "Tabs/T0/Mark")->activeSelf());
    EXPECT_FALSE(find(root, "Tabs/T1/Mark")->activeSelf());

    click(centre(find(root, "Tabs/T1")));
    EXPECT_FALSE(t0->isOn());
    EXPECT_TRUE(t1->isOn());
    EXPECT_EQ(heard, (std::vector<std::string>{"t0 off", "t1 on"}));  // the old one lets go first
    EXPECT_TRUE(find(root, "Tabs/T1/Mark")->activeSelf());
    EXPECT_FALSE(find(root, "Tabs/T0/Mark")->activeSelf());
    click(centre(find(root, "Tabs/T1")));  // the group keeps one on
    EXPECT_TRUE(t1->isOn());
    // The refused click must be silent too: the list still holds just the two events of the first
    // click.
    EXPECT_EQ(heard.size(), 2u);

    auto* slider = find(root, "Volume")->getComponent<engine::ui::Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 5);
    // The fill shows the value through its right anchor: 5 in a range of 0 to 10 is a fraction of
    // 0.5.
    EXPECT_FLOAT_EQ(ensureRect(*find(root, "Volume/Fill")).anchorMax().x, 0.5f);
    // The start value lies outside the slider's range, so a listener that is never called cannot
    // pass for one that was.
    float last = -1;
    slider->onValueChanged().addListener([&](float v) { last = v; });
    // The slider is 500 wide from x = 290, so the press at 375 / 500 = 0.75 of it gives 7.5. One
    // press and release is enough, with no drag.
    click({540 - 250 + 375, 960 + 300});  // three quarters along
    EXPECT_NEAR(slider->value(), 7.5f, 1e-3);
    EXPECT_NEAR(last, 7.5f, 1e-3);
    // Switching to whole numbers must round the value already held, 7.5 to 8, without waiting for
    // the next change.
    slider->setWholeNumbers(true);
    EXPECT_FLOAT_EQ(slider->value(), 8);
    // A value beyond the range is brought back to its nearest end, here the maximum of 10.
    slider->setValue(42);
    EXPECT_FLOAT_EQ(slider->value(), 10);
    // The fill's anchor has moved, but its bounds follow only with a layout pass.
    ui().layout();
    expectBounds(find(root, "Volume/Fill"), {540 - 250, 960 + 280, 500, 40}, "full fill");
}

TEST_F(WidgetsTest, ScrollRectMovesItsContentWithinBounds) {
    GameObject* root = make(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "View", "rect": {"size": [600, 500]},
        "components": [{"type": "Image"}, {"type": "Mask"}, {"type": "ScrollRect", "content": "View/Content"}],
        "children": [{"name": "Content", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 1500]},
          "children": [{"name": "Btn", "rect": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "size": [200, 100], "pos": [0, 700]},
                        "components": [{"type": "Image"}, {"type": "Button"}]}]}]}]})");
    ASSERT_TRUE(root);
    auto* scroll = find(root, "View")->getComponent<engine::ui::ScrollRect>();
    ASSERT_TRUE(scroll && scroll->content());
    ui().layout();
    // The range is the part of the content that does not fit: 1500 - 500. The viewport spans y 710
    // to 1210 on the screen.
    EXPECT_NEAR(scroll->maxScroll(), 1000, 0.01);
    GameObject* btn = find(root, "View/Content/Btn");
    int clicks = 0;
    btn->getComponent<engine::ui::Button>()->onClick().addListener([&] { ++clicks; });
    // Below the viewport for now: the mask keeps it from being pressed.
    click({540, 710 + 750});
    // The press was aimed at the button's centre, 700 + 50 into the content. That is y = 1460,
    // well below the viewport's lower edge at 1210.
    EXPECT_EQ(clicks, 0);

    // The drag runs first, being the argument, and the finger is lifted where it ended, at y =
    // 700. That is just above the viewport's edge at 710, so a drag begun inside must go on
    // working outside.
    events().pointerUp(dragFrom({540, 1100}, {0, -10}, 40));
    // All 40 moves of 10 count, with nothing lost to a drag threshold. This is read before another
    // frame runs, as inertia would add to it.
    EXPECT_NEAR(scroll->scrollOffset(), 400, 0.01);
    ui().layout();
    // The button now spans y 1010 to 1110, wholly inside the viewport, so the next click can reach
    // it.
    expectBounds(btn, {440, 710 + 700 - 400, 200, 100}, "scrolled into view");
    click(centre(btn));
    EXPECT_EQ(clicks, 1);

    run(5.0f);  // inertia glides on and dies out
    EXPECT_LE(scroll->scrollOffset(), 1000.0f);
    // Exactly zero is wanted: the glide has to stop, not merely become slow.
    EXPECT_EQ(scroll->velocity(), 0.0f);
    // Normalized 1 is the far end of the content, an offset of maxScroll().
    scroll->setNormalizedPosition(1.0f);
    EXPECT_NEAR(scroll->scrollOffset(), 1000, 0.01);
    // An offset before the start is held at 0, and the normalized position agrees with it.
    scroll->setScrollOffset(-50);
    EXPECT_EQ(scroll->scrollOffset(), 0.0f);
    EXPECT_EQ(scroll->normalizedPosition(), 0.0f);
}

// ---- effects and tints --------------------------------------------------------------------------

TEST_F(WidgetsTest, EffectStandInsPlayTheirClips) {
    // The keys of a clip give "t" in seconds, like its "length". In "jump" the "frames" are
    // indexes into the cat's picture list, so that clip shows picture 2 and then picture 1.
    GameObject* root = make(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Pop", "components": [{"type": "Animator", "defaultClip": "open", "clips": {
           "open": {"length": 0.2, "keys": [{"t": 0, "scale": 0, "alpha": 0}, {"t": 0.2, "scale": 1, "alpha": 1}]},
           "bob": {"length": 1, "loop": true, "keys": [{"t": 0, "pos": [0, 0]}, {"t": 0.5, "pos": [0, -20]}, {"t": 1, "pos": [0, 0]}]}}}]},
        {"name": "Cat", "components": [{"type": "SkeletonAnimation", "frames": ["cats/cat_01.svg", "cats/cat_02.svg", "cats/cat_03.svg"],
           "clips": {"idle": {"fps": 10}, "jump": {"fps": 10, "frames": [2, 1], "loop": false}}}]},
        {"name": "Sparks", "components": [{"type": "ParticleEffect", "burst": 10, "rate": 0, "lifetime": 0.5, "duration": 0.1}]}
      ]})");
    ASSERT_TRUE(root);
    GameObject* pop = find(root, "Pop");
    auto* anim = pop->getComponent<engine::ui::Animator>();
    std::vector<std::string> ended;
    anim->onClipEnd().addListener([&](const std::string& n) { ended.push_back(n); });
    // A step of zero length gets the components started without using up any clip time, so the
    // times below count from the clip's beginning.
    frame(0.0f);  // start: the default clip begins
    EXPECT_TRUE(anim->isPlaying());
    // Halfway through the 0.2 s clip, scale and alpha both stand at 0.5.
    frame(0.1f);
    EXPECT_NEAR(pop->transform().localScale().x, 0.5f, 1e-3);
    // The template gives Pop no CanvasGroup, so this also needs one to have been added to carry
    // the clip's alpha.
    EXPECT_NEAR(pop->getComponent<engine::ui::CanvasGroup>()->alpha(), 0.5f, 1e-3);
    // The total of 0.25 s overshoots the clip's 0.2 s. The value must rest on the last key and the
    // end be reported once.
    frame(0.15f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(pop->transform().localScale().x, 1.0f, 1e-5);
    EXPECT_EQ(ended, std::vector<std::string>{"open"});
    // The clip's "pos" keys are offsets from where the object rests, so that place is noted before
    // "bob" starts.
    const float restY = pop->transform().localPosition().y;
    EXPECT_TRUE(anim->play("bob"));
    // A quarter second is half of the way to the key at 0.5 s, hence half of -20.
    frame(0.25f);
    EXPECT_NEAR(pop->transform().localPosition().y, restY - 10, 1e-3);
    // At 1.25 s a clip of 1 s has wrapped round to 0.25 s, which gives the same offset as before.
    frame(1.0f);  // loops
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(pop->transform().localPosition().y, restY - 10, 1e-3);
    // A name with no clip is refused through the return value.
    EXPECT_FALSE(anim->play("nope"));

    auto* cat = find(root, "Cat")->getComponent<engine::ui::SkeletonAnimation>();
    EXPECT_EQ(cat->animationName(), "idle");
    // "idle" has been running through all the frames above: 0.1 + 0.15 + 0.25 + 1.0 + 0.15 = 1.65
    // s. At 10 fps that is step 16, and 16 % 3 = 1. Changing any earlier frame time changes this
    // result.
    frame(0.15f);
    EXPECT_EQ(cat->currentFrame(), 1);
    std::vector<std::string> done;
    cat->onComplete().addListener([&](const std::string& n) { done.push_back(n); });
    EXPECT_TRUE(cat->setAnimation("jump", false));
    cat->setTimeScale(2);
    // Time scale 2 turns 0.04 s into 0.08 s of clip time, still step 0, which shows picture 2. The
    // next frame reaches 0.16 s, step 1, which shows picture 1.
    frame(0.04f);
    EXPECT_EQ(cat->currentFrame(), 2);
    frame(0.04f);
    EXPECT_EQ(cat->currentFrame(), 1);
    // Clip time is now 0.36 s, past the 0.2 s that two steps take.
    frame(0.1f);
    EXPECT_EQ(cat->currentFrame(), 1);  // holds the last frame
    EXPECT_EQ(done, std::vector<std::string>{"jump"});

    auto* sparks = find(root, "Sparks")->getComponent<engine::ui::ParticleEffect>();
    EXPECT_EQ(sparks->particleCount(), 0);  // the burst at start has long faded
    // The burst comes with the call itself, so all ten are counted before any frame.
    sparks->play();
    EXPECT_EQ(sparks->particleCount(), 10);
    // At 0.3 s the 0.1 s of emission is over, but the particles live for 0.5 s. With a rate of 0
    // none were added to the burst.
    frame(0.3f);
    EXPECT_EQ(sparks->particleCount(), 10);
    // At 0.6 s every particle has outlived its 0.5 s, and with none left the effect counts as
    // finished.
    frame(0.3f);
    EXPECT_EQ(sparks->particleCount(), 0);
    EXPECT_FALSE(sparks->isPlaying());
}

TEST_F(WidgetsTest, ModelClipsPlayAsTheyAreMadeFollowThePauseAndFlip) {
    GameObject* root = make(R"({"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Cat", "rect": {"size": [100, 100]}, "components": [{"type": "SkeletonAnimation",
           "frames": ["cats/cat_01.svg", "cats/cat_02.svg", "cats/cat_03.svg"], "scaledTime": true,
           "clips": {"run": {"fps": 10, "frames": [0, 1]}, "Die": {"fps": 10, "frames": [2, 1], "loop": false}}}]}]})");
    ASSERT_TRUE(root);
    auto* cat = find(root, "Cat")->getComponent<engine::ui::SkeletonAnimation>();
    std::vector<std::string> done;
    cat->onComplete().addListener([&](const std::string& n) { done.push_back(n); });
    EXPECT_TRUE(cat->play("run"));  // loops, as its clip says
    frame(0.25f);
    EXPECT_EQ(cat->currentFrame(), 0);  // frame 2 of a two-frame loop
    EXPECT_FALSE(cat->isComplete());

    // The game's pause sets the time scale to 0: a model on scaled time holds still.
    engine_.time().setTimeScale(0);
    // Had the clip moved on to 0.35 s, it would be at step 3 and show picture 1, so a 0 here does
    // prove that it stood still.
    frame(0.1f);
    EXPECT_EQ(cat->currentFrame(), 0);
    engine_.time().setTimeScale(1);
    // The model's own pause is tried with the time scale back at 1, so that it alone does the
    // holding.
    cat->setPaused(true);
    frame(0.1f);
    EXPECT_EQ(cat->currentFrame(), 0);
    cat->setPaused(false);
    // Clip time goes on from 0.25 s to 0.35 s: step 3, and 3 % 2 = 1.
    frame(0.1f);
    EXPECT_EQ(cat->currentFrame(), 1);

    EXPECT_TRUE(cat->play("Die"));  // once
    frame(0.3f);
    EXPECT_TRUE(cat->isComplete());
    EXPECT_EQ(cat->currentFrame(), 1);
    frame(0.3f);
    // The frame after the end must not report it again, and the looping "run" must not have
    // reported any.
    EXPECT_EQ(done, std::vector<std::string>{"Die"});
    EXPECT_FALSE(cat->play("Jump"));
    // A refused name leaves the current animation in place.
    EXPECT_EQ(cat->animationName(), "Die");

    // Upside down: the picture's rows are drawn bottom first.
    engine::render::DrawList list;
    ui().buildDrawList(list);
    ASSERT_EQ(list.quads().size(), 1u);
    EXPECT_LT(list.quads()[0].v0, list.quads()[0].v1);
    cat->setFlipY(true);
    // The same list is filled a second time, and reading quads()[0] relies on the new quad having
    // replaced the old one.
    ui().buildDrawList(list);
    EXPECT_GT(list.quads()[0].v0, list.quads()[0].v1);
}
TEST_F(WidgetsTest, ButtonsShowTheDisabledTintWhileAGroupAboveRefusesInput) {
    // The refusing group sits two levels above the button, with an allowing group between them, so
    // the button has to look past its nearest group.
    GameObject* root = make(R"({"name": "Root", "components": [{"type": "Canvas"}],
      "children": [{"name": "Panel", "components": [{"type": "CanvasGroup", "interactable": false}],
        "children": [
          {"name": "Inner", "components": [{"type": "CanvasGroup"}],
           "children": [{"name": "Btn", "rect": {"size": [200, 80]},
                         "components": [{"type": "Image"}, {"type": "Button"}]}]}]}]})");
    ASSERT_TRUE(root);
    auto* panel = find(root, "Panel")->getComponent<engine::ui::CanvasGroup>();
    auto* inner = find(root, "Panel/Inner")->getComponent<engine::ui::CanvasGroup>();
    GameObject* btnObject = find(root, "Panel/Inner/Btn");
    auto* button = btnObject->getComponent<engine::ui::Button>();
    auto* image = btnObject->getComponent<engine::ui::Image>();
    const engine::Color disabled = button->disabledColor();
    // Red and alpha are enough here to tell the disabled colour from white.
    const auto tinted = [&](engine::Color want) {
        const engine::Color t = image->tint();
        return std::fabs(t.r - want.r) < 1e-5f && std::fabs(t.a - want.a) < 1e-5f;
    };
    // Made inside a refusing group: disabled from the start.
    EXPECT_TRUE(tinted(disabled));

    // The rows follow one rule: the button is enabled when its own flag is on and either the panel
    // allows input or the inner group ignores its parents.
    struct Case {
        const char* name;
        bool panel, innerIgnoresParents, own;
        bool enabledLook;
    } cases[] = {
        {"all allow", true, false, true, true},
        {"panel refuses", false, false, true, false},
        {"inner group ignores the refusing panel", false, true, true, true},
        {"own flag off under allowing groups", true, false, false, false},
        {"own flag off, panel ignored", false, true, false, false},
    };
    // Each row sets all three switches, so no row depends on the one before. No frame or layout
    // runs in between, so the tint has to follow without one.
    for (const Case& c : cases) {
        panel->setInteractable(c.panel);
        inner->setIgnoreParentGroups(c.innerIgnoresParents);
        button->setInteractable(c.own);
        EXPECT_EQ(button->isInteractable(), c.enabledLook) << c.name;
        EXPECT_TRUE(tinted(c.enabledLook ? engine::Color::white() : disabled)) << c.name;
    }

    // The look and the drawn colour follow the panel both ways.
    button->setInteractable(true);
    inner->setIgnoreParentGroups(false);
    panel->setInteractable(false);
    engine::render::DrawList list;
    ui().buildDrawList(list);
    // The button's Image is the one graphic in the tree, so the list holds a single quad.
    ASSERT_EQ(list.quads().size(), 1u);
    EXPECT_EQ(list.quads()[0].tint, engine::ui::toRgba(disabled));
    panel->setInteractable(true);
    ui().buildDrawList(list);
    EXPECT_EQ(list.quads()[0].tint, engine::render::kWhite);
}

}  // namespace
