// Tests engine/ui/EventSystem.h with templates: clicks by coordinates, drags past the threshold,
// and the raycast's choice of the topmost target across canvases, groups and masks.
//
// Sections: clicks on templates, drags, raycast and its targets, signals.
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/render/Backend.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Signal.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::GameObject;
using engine::ui::Point;

// ---- clicks on templates ------------------------------------------------------------------------

// A panel class as the game writes them: scene references bound from the template.
class TestDialog : public engine::Behaviour, public engine::ui::IBindable {
public:
    // The binder sets these three before awake runs; a reference that can't be resolved stays
    // null.
    engine::ui::Button* m_OkBtn = nullptr;
    engine::ui::Text* m_Des = nullptr;
    GameObject* m_Bottom = nullptr;
    // Notes what awake found, so a test can tell references bound in time from ones bound later.
    bool refsSeenAtAwake = false;
    int okClicks = 0;

    // Each string has to match a key under refs in the template; the object at that key's path
    // fills the pointer, either itself or through its component of the pointer's type.
    void describeRefs(engine::ui::RefBinder& b) override {
        b.bind("m_OkBtn", m_OkBtn);
        b.bind("m_Des", m_Des);
        b.bind("m_Bottom", m_Bottom);
    }

protected:
    void awake() override {
        refsSeenAtAwake = m_OkBtn && m_Des && m_Bottom;
        // One test leaves the button reference unresolved, so awake has to cope with null here.
        if (m_OkBtn) m_OkBtn->onClick().addListener([this] { ++okClicks; });
    }
};

// Paths under refs start at the root's children, not at the dialog. The bottom strip hangs from
// the dialog's lower edge, as y grows downwards and anchor 1 is the bottom. The button carries a
// CanvasGroup so that a test can switch interaction off separately from the Button's own flag.
constexpr const char* kDialog = R"({
  "name": "Root", "components": [{"type": "Canvas"}],
  "children": [{
    "name": "SysDialog",
    "rect": {"size": [800, 500]},
    "components": [{"type": "Image"},
                   {"type": "TestDialog", "refs": {"m_OkBtn": "SysDialog/Bottom/OkBtn",
                                                   "m_Des": "SysDialog/Des",
                                                   "m_Bottom": "SysDialog/Bottom"}}],
    "children": [
      {"name": "Des", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0],
                               "size": [-40, 200], "pos": [0, 40]},
       "components": [{"type": "Text", "text": "你好"}]},
      {"name": "Bottom", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                                  "size": [0, 160], "pos": [0, 0]},
       "children": [{"name": "OkBtn", "rect": {"size": [300, 100]},
                     "components": [{"type": "Image", "color": "#33cc55"},
                                    {"type": "Button", "pressedScale": 0.9},
                                    {"type": "CanvasGroup"}],
                     "children": [{"name": "Label", "rect": {"stretch": true},
                                   "components": [{"type": "Text", "text": "OK"}]}]}]}
    ]}]})";

class EventSystemTest : public uitest::UiTest {
protected:
    // A template can only name a registered type, so this has to come before the first tree is
    // made.
    EventSystemTest() { engine::ui::ComponentRegistry::registerType<TestDialog>("TestDialog"); }
};

TEST_F(EventSystemTest, TemplateButtonClickedByCoordinatesRunsItsHandler) {
    GameObject* root = make(kDialog);
    ASSERT_TRUE(root);
    auto* dialog = find(root, "SysDialog")->getComponent<TestDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->refsSeenAtAwake);
    GameObject* ok = find(root, "SysDialog/Bottom/OkBtn");
    EXPECT_EQ(dialog->m_OkBtn, ok->getComponent<engine::ui::Button>());

    // The dialog is centred on the 1080 x 1920 screen; the button centred in its 160 high bottom.
    const Point okCentre = centre(ok);
    EXPECT_NEAR(okCentre.x, 540, 0.01);
    // Screen centre plus half the dialog's 500 gives its lower edge; 80 up from there is the
    // middle of the 160 high strip.
    EXPECT_NEAR(okCentre.y, 960 + 250 - 80, 0.01);

    // The press lands on the label text, bubbles to the button and shows the pressed scale.
    events().pointerDown(okCentre);
    EXPECT_EQ(events().objectUnderPointer(), find(root, "SysDialog/Bottom/OkBtn/Label"));
    EXPECT_NEAR(ok->transform().localScale().x, 0.9f, 1e-5);
    events().pointerUp(okCentre);
    EXPECT_EQ(dialog->okClicks, 1);
    EXPECT_NEAR(ok->transform().localScale().x, 1.0f, 1e-5);

    // The button is 300 x 100, so 149 and 49 from the centre are just inside and 151 is outside. A
    // click needs both press and release on it; either end elsewhere gives none.
    struct Case {
        const char* name;
        Point down, up;
        int clicks;
    } cases[] = {
        {"inside the button's edge",
         {okCentre.x - 149, okCentre.y + 49},
         {okCentre.x - 149, okCentre.y + 49},
         1},
        {"just outside it", {okCentre.x + 151, okCentre.y}, {okCentre.x + 151, okCentre.y}, 0},
        {"released elsewhere", okCentre, {100, 100}, 0},
        {"pressed elsewhere, released on it", {100, 100}, okCentre, 0},
    };
    for (const auto& c : cases) {
        // Only the first case adds a click, so the total is 2 after the loop; the counts further
        // down build on it.
        const int before = dialog->okClicks;
        events().pointerDown(c.down);
        events().pointerUp(c.up);
        EXPECT_EQ(dialog->okClicks - before, c.clicks) << c.name;
    }

    // Not interactable: by its own flag, or by a canvas group above it.
    ok->getComponent<engine::ui::CanvasGroup>()->setInteractable(false);
    click(okCentre);
    // The Button's own flag is on, yet the group's block wins and the count stays at 2. The lines
    // after it turn the two roles round.
    dialog->m_OkBtn->setInteractable(true);
    EXPECT_EQ(dialog->okClicks, 2);
    ok->getComponent<engine::ui::CanvasGroup>()->setInteractable(true);
    dialog->m_OkBtn->setInteractable(false);
    click(okCentre);
    EXPECT_EQ(dialog->okClicks, 2);
    dialog->m_OkBtn->setInteractable(true);
    click(okCentre);
    EXPECT_EQ(dialog->okClicks, 3);

    // The same click as backend input events.
    using engine::render::InputEvent;
    ui().handleInput(InputEvent{InputEvent::Type::PointerDown, okCentre, 0, 0, false});
    // A key event between press and release must not disturb the press.
    ui().handleInput(InputEvent{InputEvent::Type::Key, okCentre, 0, 13, true});
    ui().handleInput(InputEvent{InputEvent::Type::PointerUp, okCentre, 0, 0, false});
    EXPECT_EQ(dialog->okClicks, 4);

    // A listener that throws is logged; the press ends cleanly and the next click still works.
    {
        engine::LogCapture log;
        // This listener is added after the dialog's own, which has already counted when this one
        // throws. The click below is therefore the fifth, and the one after the removal the sixth.
        auto id = dialog->m_OkBtn->onClick().addListener(
            [] { throw std::runtime_error("Gold not enough"); });
        click(okCentre);
        EXPECT_TRUE(log.contains("pointer handler: Gold not enough"));
        EXPECT_EQ(log.count(engine::LogKind::Exception), 1u);
        // The press state and the pressed scale have to be undone even though the handler threw.
        EXPECT_FALSE(events().isPointerDown());
        EXPECT_NEAR(ok->transform().localScale().x, 1.0f, 1e-5);
        dialog->m_OkBtn->onClick().removeListener(id);
        click(okCentre);
        EXPECT_EQ(dialog->okClicks, 6);
    }

    // A hidden dialog takes no clicks.
    find(root, "SysDialog")->setActive(false);
    click(okCentre);
    EXPECT_EQ(dialog->okClicks, 6);
}

TEST_F(EventSystemTest, MissingReferencesAndUnknownComponentsAreReportedNotFatal) {
    engine::LogCapture log;
    // Three mistakes in one tree: a type nobody registered, a path that leads nowhere, and a path
    // to an object with no Text on it.
    GameObject* root = make(R"({"name": "Root", "components": [{"type": "Canvas"}],
      "children": [{"name": "P", "components": [{"type": "NoSuchThing"},
        {"type": "TestDialog", "refs": {"m_OkBtn": "P/Nope", "m_Des": "P/Plain"}}],
        "children": [{"name": "Plain"}]}]})");
    ASSERT_TRUE(root);
    auto* dialog = find(root, "P")->getComponent<TestDialog>();
    // The unknown component comes first in the list and must not keep the next one from being
    // added.
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->m_OkBtn, nullptr);
    EXPECT_EQ(dialog->m_Des, nullptr);
    EXPECT_TRUE(log.contains("unknown component \"NoSuchThing\""));
    EXPECT_TRUE(log.contains("TestDialog.m_OkBtn names \"P/Nope\", which does not exist"));
    EXPECT_TRUE(log.contains("TestDialog.m_Des names an object without the component"));
}

// ---- drags --------------------------------------------------------------------------------------

// Records drag events and what lies under the pointer when the drag ends.
class DragProbe : public engine::Behaviour,
                  public engine::ui::IBeginDragHandler,
                  public engine::ui::IDragHandler,
                  public engine::ui::IEndDragHandler {
public:
    std::vector<std::string> events;
    GameObject* droppedOn = nullptr;
    Point lastDelta;
    // From the pointer's press point to the object's position; keeps the grabbed spot under the
    // pointer for the whole drag.
    Point offset;

    void onBeginDrag(engine::ui::PointerEventData& e) override {
        events.push_back("begin");
        const engine::Vec3 p = transform().position();
        // Measured from the press, not from where the pointer is now, so the object also makes up
        // the distance covered before the threshold was passed. With the object at 130 and the
        // press at 100 the offset is 30, and a pointer at 120 puts the object at 150.
        offset = {p.x - e.pressPosition.x, p.y - e.pressPosition.y};
        // Like a dragged cat: stop catching rays so the drop sees what lies beneath.
        gameObject().getComponent<engine::ui::Graphic>()->setRaycastTarget(false);
    }
    void onDrag(engine::ui::PointerEventData& e) override {
        events.push_back("drag");
        lastDelta = e.delta;
        transform().setPosition({e.position.x + offset.x, e.position.y + offset.y, 0});
    }
    void onEndDrag(engine::ui::PointerEventData& e) override {
        events.push_back("end");
        // The object has let rays through since the drag began, so this is what lies beneath it.
        // Turning the target back on afterwards lets the object be pressed again, as the later
        // parts of the test need.
        droppedOn = e.pointerEnter;
        gameObject().getComponent<engine::ui::Graphic>()->setRaycastTarget(true);
    }
};

TEST_F(EventSystemTest, DragPastThresholdBeginsDragsAndEndsOverTheTarget) {
    engine::ui::ComponentRegistry::registerType<DragProbe>("DragProbe");
    // The cat has its own canvas, drawn above both cells, and a Button beside the drag probe, so
    // the test can see whether a drag also counts as a click.
    GameObject* root = make(R"({"name": "Board", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Cell0", "tag": "Grid", "rect": {"size": [200, 200], "pos": [-300, 0]}, "components": [{"type": "Image"}],
         "children": [{"name": "Cat", "tag": "Cat", "rect": {"size": [180, 180]},
                       "components": [{"type": "Canvas", "sortingOrder": 1}, {"type": "Image"},
                                      {"type": "DragProbe"}, {"type": "Button"}]}]},
        {"name": "Cell1", "tag": "Grid", "rect": {"size": [200, 200], "pos": [300, 0]}, "components": [{"type": "Image"}]}
      ]})");
    ASSERT_TRUE(root);
    GameObject* cat = find(root, "Cell0/Cat");
    GameObject* cell1 = find(root, "Cell1");
    auto* probe = cat->getComponent<DragProbe>();
    int clicks = 0;
    cat->getComponent<engine::ui::Button>()->onClick().addListener([&] { ++clicks; });
    // The distances in this test are built around 10 px, so another default must fail here first.
    ASSERT_EQ(events().dragThreshold(), 10.0f);

    const Point start = centre(cat);
    events().pointerDown(start);
    events().pointerMove({start.x + 6, start.y + 6});  // 8.5 px: still a press
    EXPECT_TRUE(probe->events.empty());
    EXPECT_FALSE(events().isDragging());
    // 20 px passes the threshold, and this one move raises both the begin and the first drag.
    events().pointerMove({start.x + 20, start.y});
    EXPECT_TRUE(events().isDragging());
    ASSERT_EQ(probe->events, (std::vector<std::string>{"begin", "drag"}));
    const Point target = centre(cell1);
    events().pointerMove(target);
    // The delta counts from the last move, at start.x + 20, not from the press.
    EXPECT_NEAR(probe->lastDelta.x, target.x - start.x - 20, 0.01);
    // The cat (own canvas, drawn above the cells) follows the pointer but no longer hides the
    // cell below it from the raycast.
    EXPECT_NEAR(centre(cat).x, target.x, 0.01);
    EXPECT_EQ(events().objectUnderPointer(), cell1);
    events().pointerUp(target);
    // One more drag for the move to the cell, then the end; the release itself adds no drag.
    EXPECT_EQ(probe->events, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
    EXPECT_EQ(probe->droppedOn, cell1);
    EXPECT_EQ(clicks, 0);  // a drag is no click
    EXPECT_FALSE(events().isDragging());

    // A small wobble under the threshold is still a click, and no drag.
    probe->events.clear();
    const Point now = centre(cat);
    events().pointerDown(now);
    events().pointerMove({now.x + 3, now.y - 4});
    events().pointerUp({now.x + 3, now.y - 4});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(probe->events.empty());

    // The threshold is in screen pixels: on a half-size window 10 px are 20 layout units.
    engine::ui::Screen::setResolution(540, 960);
    ui().layout();
    const Point here = centre(cat);
    events().pointerDown(here);
    // Two layout units make one pixel here: 15 units are 7.5 px, and the 21 further down are 10.5.
    events().pointerMove({here.x + 15, here.y});
    EXPECT_FALSE(events().isDragging());
    events().pointerMove({here.x + 21, here.y});
    EXPECT_TRUE(events().isDragging());
    events().pointerUp({here.x + 21, here.y});
    // The resolution is set on Screen itself, not on an object of this test, so it is put back by
    // hand.
    engine::ui::Screen::setResolution(1080, 1920);

    // The dragged object destroyed mid-drag: later moves and the release are ignored safely.
    events().pointerDown(centre(cat));
    events().pointerMove({now.x + 50, now.y});
    // Frees the object at once, between two events of one drag, so the event system has to notice
    // that its target is gone before using it again.
    engine::destroyImmediate(cat);
    events().pointerMove({now.x + 80, now.y});
    events().pointerUp({now.x + 80, now.y});
    EXPECT_FALSE(events().isDragging());
}

// ---- raycast and its targets --------------------------------------------------------------------

TEST_F(EventSystemTest, RaycastPicksTopmostTargetAcrossCanvasesGroupsAndMasks) {
    // Two full-screen canvases with overlapping squares; "Low" is made last but sorts below.
    GameObject* high =
        make(R"({"name": "High", "components": [{"type": "Canvas", "sortingOrder": 5}],
      "children": [{"name": "A", "rect": {"size": [400, 400]}, "components": [{"type": "Image"}]}]})");
    // B spans x 240 to 840 and C 790 to 1090. Wide reaches from -110 to 390, but its mask shows
    // only 90 to 190. Lifted is a canvas nested in Low yet sorts by its own order, 9.
    GameObject* low = make(R"({"name": "Low", "components": [{"type": "Canvas", "sortingOrder": 0}],
      "children": [
        {"name": "B", "rect": {"size": [600, 600]}, "components": [{"type": "Image"}]},
        {"name": "C", "rect": {"size": [300, 300], "pos": [400, 0]}, "components": [{"type": "Image"}]},
        {"name": "Masked", "rect": {"size": [100, 100], "pos": [-400, 0]},
         "components": [{"type": "Image"}, {"type": "Mask"}],
         "children": [{"name": "Wide", "rect": {"size": [500, 100]}, "components": [{"type": "Image"}]}]},
        {"name": "Lifted", "rect": {"size": [100, 100], "pos": [0, 600]},
         "components": [{"type": "Canvas", "sortingOrder": 9}],
         "children": [{"name": "Face", "rect": {"stretch": true}, "components": [{"type": "Image"}]}]}
      ]})");
    // D spans x 440 to 640 around the nested canvas, which covers 490 to 590. Its order lies above
    // Low and High but below Lifted.
    GameObject* covering =
        make(R"({"name": "Cover", "components": [{"type": "Canvas", "sortingOrder": 7}],
      "children": [{"name": "D", "rect": {"size": [200, 200], "pos": [0, 600]}, "components": [{"type": "Image"}]}]})");
    ASSERT_TRUE(high && low && covering);

    // 760 is past A's right edge at 740 but within B; 830 lies in both B and C; -60 is inside Wide
    // but outside the mask; 630 is on D beside Lifted.
    struct Case {
        const char* name;
        Point at;
        GameObject* want;
    } cases[] = {
        {"overlap: higher sorting order wins over later creation", {540, 960}, find(high, "A")},
        {"only the lower canvas there", {540 + 220, 960}, find(low, "B")},
        {"later sibling over earlier", {540 + 290, 960}, find(low, "C")},
        {"child inside the mask", {540 - 400, 960}, find(low, "Masked/Wide")},
        {"child outside the mask", {540 - 600, 960}, nullptr},
        {"nested canvas above a higher root canvas", {540, 960 + 600}, find(low, "Lifted/Face")},
        {"cover canvas where the nested one is not", {540 + 90, 960 + 600}, find(covering, "D")},
        {"nothing", {10, 10}, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(events().objectAt(c.at), c.want) << c.name;

    std::vector<engine::ui::RaycastResult> all;
    // Gives the targets at the point, topmost first; C isn't among them, as it starts at 790.
    ui().raycastAll({540, 960}, all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject, find(high, "A"));
    EXPECT_EQ(all[1].gameObject, find(low, "B"));

    // Reordering the canvases, or a group that lets rays through, changes the answer.
    low->getComponent<engine::ui::Canvas>()->setSortingOrder(6);
    EXPECT_EQ(events().objectAt({540, 960}), find(low, "B"));
    // The group sits on Low's root, so B and the nested Lifted both let rays through, although
    // Lifted sorts by itself.
    low->addComponent<engine::ui::CanvasGroup>()->setBlocksRaycasts(false);
    EXPECT_EQ(events().objectAt({540, 960}), find(high, "A"));
    EXPECT_EQ(events().objectAt({540, 960 + 600}), find(covering, "D"));  // nested canvas too
    find(high, "A")->getComponent<engine::ui::Graphic>()->setRaycastTarget(false);
    // With A no longer a target and Low still letting rays through, nothing is left.
    EXPECT_EQ(events().objectAt({540, 960}), nullptr);
}

// The raycast carries the pointer down the tree; under turned, scaled and collapsed parents it
// must pick what each rect's own world test says, the last in drawing order.
TEST_F(EventSystemTest, RaycastUnderTurnedAndScaledParentsAgreesWithEveryRect) {
    GameObject* root = make(R"({"name": "Root", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Turn", "rect": {"size": [600, 300], "pos": [-100, 200]}, "components": [{"type": "Image"}],
         "children": [
           {"name": "Half", "rect": {"size": [400, 400], "pos": [150, 0]}, "components": [{"type": "Image"}],
            "children": [{"name": "Inner", "rect": {"size": [300, 120], "pos": [60, -40]},
                          "components": [{"type": "Image"}]}]},
           {"name": "Clip", "rect": {"size": [200, 200], "pos": [-150, 0]},
            "components": [{"type": "Image"}, {"type": "Mask"}],
            "children": [{"name": "Under", "rect": {"size": [500, 90]}, "components": [{"type": "Image"}]}]},
           {"name": "Flat", "rect": {"size": [300, 300]}, "components": [{"type": "Image"}]}]}]})");
    ASSERT_TRUE(root);
    find(root, "Turn")->transform().setLocalRotationZ(33.0f);
    find(root, "Turn/Half")->transform().setLocalScale({0.5f, 1.5f, 1});
    find(root, "Turn/Half/Inner")->transform().setLocalRotationZ(-71.0f);
    find(root, "Turn/Clip")->transform().setLocalRotationZ(12.5f);
    // A scale of 0 can't be inverted, so the pointer has no matching point inside this rect, and
    // that has to count as no hit.
    find(root, "Turn/Flat")->transform().setLocalScale({0, 1, 1});  // covers nothing
    // Drawing order: a parent comes before its children and siblings go in template order, so the
    // last path that holds the point is the one on top.
    const char* order[] = {"Turn",      "Turn/Half",       "Turn/Half/Inner",
                           "Turn/Clip", "Turn/Clip/Under", "Turn/Flat"};
    ui().layout();

    int hits = 0;
    for (float y = 860; y <= 1560; y += 17) {
        for (float x = 40; x <= 1040; x += 19) {
            // The expected answer is found the slow way, by asking the rects one after another; a
            // later match overwrites an earlier one.
            GameObject* want = nullptr;
            for (const char* path : order) {
                GameObject* go = find(root, path);
                // The slash at the end matters: the mask limits its children, while Clip itself is
                // tested only by its own rect.
                const bool inClip = std::string_view(path).starts_with("Turn/Clip/")
                                        ? engine::ui::ensureRect(*find(root, "Turn/Clip"))
                                              .containsWorldPoint({x, y})
                                        : true;
                if (inClip && engine::ui::ensureRect(*go).containsWorldPoint({x, y})) want = go;
            }
            hits += want != nullptr;
            // ASSERT rather than EXPECT, so a wrong rule stops at the first point instead of
            // failing at hundreds.
            ASSERT_EQ(events().objectAt({x, y}), want) << x << ", " << y;
        }
    }
    EXPECT_GT(hits, 200);  // the grid crosses every rect, not only empty space
}

TEST_F(EventSystemTest, SortingLayersDisabledHandlersAndSecondPointer) {
    // The list's order is the stacking order. It is set on the class, not on one canvas, so the
    // test puts it back at the end for the tests that follow.
    engine::ui::Canvas::setSortingLayers({"Default", "Popup", "Top"});
    // Order -5 in the Popup layer meets order 100 in the Base canvas, which names no layer, so
    // comparing orders alone would pick the wrong one.
    GameObject* popup = make(
        R"({"name": "Popup", "components": [{"type": "Canvas", "sortingLayerName": "Popup", "sortingOrder": -5}],
      "children": [{"name": "Frame", "rect": {"size": [500, 500]}, "components": [{"type": "Image"}, {"type": "Button"}],
        "children": [{"name": "Close", "rect": {"size": [100, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]}]}]})");
    GameObject* base =
        make(R"({"name": "Base", "components": [{"type": "Canvas", "sortingOrder": 100}],
      "children": [{"name": "Board", "rect": {"size": [1000, 1000]}, "components": [{"type": "Image"}]}]})");
    ASSERT_TRUE(popup && base);
    // A later layer is above any order of an earlier one.
    EXPECT_EQ(events().objectAt({540, 960}), find(popup, "Frame/Close"));
    // 840 is past the frame's right edge at 790, so the ray falls to the board.
    EXPECT_EQ(events().objectAt({540 + 300, 960}), find(base, "Board"));

    int frameClicks = 0, closeClicks = 0;
    auto* frameBtn = find(popup, "Frame")->getComponent<engine::ui::Button>();
    auto* closeBtn = find(popup, "Frame/Close")->getComponent<engine::ui::Button>();
    frameBtn->onClick().addListener([&] { ++frameClicks; });
    closeBtn->onClick().addListener([&] { ++closeClicks; });
    click({540, 960});
    EXPECT_EQ(closeClicks, 1);
    EXPECT_EQ(frameClicks, 0);  // only the nearest handler hears it
    // A disabled handler is passed over: the click bubbles to the next one up.
    closeBtn->setEnabled(false);
    // The close picture is still what the ray hits; only its Button is skipped, and the Button on
    // its parent takes the click.
    click({540, 960});
    EXPECT_EQ(closeClicks, 1);
    EXPECT_EQ(frameClicks, 1);
    closeBtn->setEnabled(true);

    // Two pointers press at once; each release clicks what it pressed.
    events().pointerDown({540, 960}, 1);
    // 740 is on the frame but outside the close button, which ends at 590. This pointer is
    // released first although it pressed last, to show that each press is kept under its own id.
    events().pointerDown({540 + 200, 960}, 2);
    EXPECT_TRUE(events().isPointerDown(1));
    events().pointerUp({540 + 200, 960}, 2);
    EXPECT_EQ(frameClicks, 2);
    EXPECT_FALSE(events().isPointerDown(2));
    events().pointerUp({540, 960}, 1);
    EXPECT_EQ(closeClicks, 2);
    engine::ui::Canvas::setSortingLayers({"Default"});
}

// ---- signals ------------------------------------------------------------------------------------

TEST(SignalTest, ListenersMayChangeTheListWhileItIsRaised) {
    engine::ui::Signal<int> s;
    std::vector<std::string> heard;
    // Declared ahead of the first listener, which captures it by reference; it gets its value when
    // the second is added, before the signal is raised.
    engine::ui::Signal<int>::Id second = 0;
    s.addListener([&](int v) {
        heard.push_back("a" + std::to_string(v));
        s.removeListener(second);  // removes one still to come
        // Each call adds one more late listener. The second call adds another, hence the count of
        // 3 below: the first listener and two late ones.
        s.addListener([&](int w) { heard.push_back("late" + std::to_string(w)); });
    });
    second = s.addListener([&](int v) { heard.push_back("b" + std::to_string(v)); });
    const auto selfRemoving =
        s.addListener([&](int v) { heard.push_back("c" + std::to_string(v)); });
    s.invoke(1);
    EXPECT_EQ(heard,
              (std::vector<std::string>{"a1", "c1"}));  // the new one waits for the next call
    s.removeListener(selfRemoving);
    heard.clear();
    // The first listener asks again to remove an id that is already gone, which must do no harm.
    s.invoke(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a2", "late2"}));
    EXPECT_EQ(s.listenerCount(), 3u);
    s.removeAllListeners();
    s.invoke(3);
    EXPECT_EQ(s.listenerCount(), 0u);

    // A throwing listener leaves the signal usable.
    int calls = 0;
    const auto thrower = s.addListener([](int) { throw std::runtime_error("boom"); });
    s.addListener([&](int) { ++calls; });
    // The exception passes through invoke to the caller, and the listener after the thrower isn't
    // reached in that call.
    EXPECT_THROW(s.invoke(4), std::runtime_error);
    EXPECT_EQ(calls, 0);
    s.removeListener(thrower);
    // With the thrower removed the same signal gets to the other listener, so the failed call must
    // leave no lasting state behind.
    s.invoke(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.listenerCount(), 1u);
}

}  // namespace
