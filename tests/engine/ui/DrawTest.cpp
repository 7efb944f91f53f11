// Tests UiSystem::buildDrawList: canvas order, group alpha, masks, nine-slice, fills and texts,
// and one frame through the offscreen backend to see the pixels land where the rects say.
#include <gtest/gtest.h>

#include "engine/render/Backend.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using engine::GameObject;
using engine::render::DrawList;
using Kind = engine::render::DrawList::Kind;

// Builds UI trees from JSON templates, turns them into a draw list and checks the commands, quads,
// clips and texts in it against rects worked out by hand. Two tests go on to submit the list to
// the software backend and read pixels, and skip themselves when it can't start. The numbers
// assume a 1080 x 1920 screen with y growing downwards, so a centred object has its middle at 540,
// 960. A change to a tree shows in the list only after the next build.
class DrawTest : public uitest::UiTest {
protected:
    DrawList list_;
};

TEST_F(DrawTest, CanvasesDrawInSortingOrderWithGroupAlphaAndMasks) {
    // The canvas that sorts higher is made first, so drawing in order of creation would fail the
    // checks below.
    GameObject* top = make(
        R"({"name": "Top", "components": [{"type": "Canvas", "sortingOrder": 2}, {"type": "CanvasGroup", "alpha": 0.5}],
      "children": [{"name": "Red", "rect": {"size": [100, 100]}, "components": [{"type": "Image", "color": "#ff0000"}]}]})");
    GameObject* bottom =
        make(R"({"name": "Bottom", "components": [{"type": "Canvas", "sortingOrder": 1}],
      "children": [
        {"name": "Blue", "rect": {"size": [200, 200]}, "components": [{"type": "Image", "color": "#0000ff"}]},
        {"name": "Window", "rect": {"size": [50, 50], "pos": [300, 0]}, "components": [{"type": "Image", "color": "#00ff00"}, {"type": "Mask"}],
         "children": [{"name": "Inside", "rect": {"size": [80, 80]}, "components": [{"type": "Image", "color": "#ffffff80"}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Image"}]},
        {"name": "Faded", "components": [{"type": "Image", "alpha": 0}]}
      ]})");
    ASSERT_TRUE(top && bottom);
    ui().buildDrawList(list_);

    const auto& cmds = list_.commands();
    // Blue, the window, its clip around the inside quad, then red. The inactive object and the one
    // at alpha 0 add no command.
    ASSERT_EQ(cmds.size(), 6u);
    const Kind kinds[] = {Kind::Quad, Kind::Quad,    Kind::ClipPush,
                          Kind::Quad, Kind::ClipPop, Kind::Quad};
    for (size_t i = 0; i < cmds.size(); ++i) EXPECT_EQ(cmds[i].kind, kinds[i]) << i;
    // A command names a kind and an index; the data lies in the list for that kind, such as quads
    // or clips.
    const auto& q = list_.quads();
    EXPECT_EQ(q[cmds[0].index].tint, (engine::render::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(q[cmds[1].index].tint, (engine::render::Rgba{0, 255, 0, 255}));
    // The 80 in #ffffff80 is hex, so 128; the mask limits the area and leaves the alpha alone.
    EXPECT_EQ(q[cmds[3].index].tint.a, 128);
    // The top canvas last, at half alpha from its group.
    EXPECT_EQ(q[cmds[5].index].tint, (engine::render::Rgba{255, 0, 0, 128}));
    const auto& clip = list_.clips()[cmds[2].index];
    EXPECT_NEAR(clip.x, 540 + 300 - 25, 0.01);
    EXPECT_NEAR(clip.w, 50, 0.01);
    // Corners in screen order: top-left first, clockwise.
    EXPECT_NEAR(q[cmds[0].index].p[0].x, 440, 0.01);
    // Corner 2 is the bottom right: 960 plus half of 200.
    EXPECT_NEAR(q[cmds[0].index].p[2].y, 1060, 0.01);

    // The same frame again reuses the list.
    ui().buildDrawList(list_);
    // Building starts the list afresh; appending would give 12.
    EXPECT_EQ(list_.commands().size(), 6u);
}

TEST_F(DrawTest, SlicedFilledAndTextGraphics) {
    GameObject* root = make(R"({"name": "Root", "components": [{"type": "Canvas"}],
      "children": [
        {"name": "Panel", "rect": {"size": [600, 300]},
         "components": [{"type": "Image", "sprite": "ui/common/button_green.svg", "imageType": "sliced", "border": [40, 36, 40, 36]}]},
        {"name": "Bar", "rect": {"size": [400, 40], "pos": [0, 400]},
         "components": [{"type": "Image", "imageType": "filled", "fillAmount": 0.25}]},
        {"name": "Half", "scale": [0.5, 0.5], "rect": {"size": [400, 100], "pos": [0, -400]},
         "children": [{"name": "Label", "rect": {"stretch": true},
                       "components": [{"type": "Text", "text": "金币 1.5K", "fontSize": 40, "alignment": "MiddleCenter", "outline": "#000000"}]}]}
      ]})");
    ASSERT_TRUE(root);
    auto* panel = find(root, "Panel")->getComponent<engine::ui::Image>();
    ASSERT_TRUE(panel->picture());
    // The figures below rest on the real 192 x 96 picture, so a placeholder has to end the test
    // here.
    ASSERT_FALSE(panel->picture()->placeholder) << "content picture missing";
    ui().buildDrawList(list_);

    const auto& q = list_.quads();
    // Nine slices for the panel and one quad for the bar; the label goes to the text list instead.
    ASSERT_EQ(q.size(), 9u + 1u);
    // Nine-slice: corners keep their pixel size, the centre stretches.
    EXPECT_NEAR(q[0].p[1].x - q[0].p[0].x, 40, 0.01);
    EXPECT_NEAR(q[0].p[3].y - q[0].p[0].y, 36, 0.01);
    // Slices run row by row, so 4 is the centre. It takes what the 40 wide borders leave, 520 of
    // 600, and its left edge samples the picture at 40 of 192 pixels.
    EXPECT_NEAR(q[4].p[1].x - q[4].p[0].x, 600 - 80, 0.01);
    EXPECT_NEAR(q[4].u0, 40.0f / 192, 1e-4);
    EXPECT_NEAR(q[8].v1, 1.0f, 1e-6);
    // A quarter-filled bar from the left.
    EXPECT_NEAR(q[9].p[1].x - q[9].p[0].x, 100, 0.01);
    // The picture is cut at a quarter just as the quad is, not squeezed into it.
    EXPECT_NEAR(q[9].u1, 0.25f, 1e-6);

    ASSERT_EQ(list_.texts().size(), 1u);
    const auto& t = list_.texts()[0];
    EXPECT_EQ(list_.text(t), "金币 1.5K");
    EXPECT_NEAR(t.style.size, 20, 1e-4);  // the parent's half scale
    // The label stretches over its 400 wide parent, which is drawn at half scale: 200.
    EXPECT_NEAR(t.rect.w, 200, 0.01);
    EXPECT_EQ(t.style.hAlign, engine::render::HAlign::Center);
    EXPECT_GT(t.style.outline, 0);

    // Native size from the picture (192 x 96).
    panel->setNativeSize();
    EXPECT_NEAR(engine::ui::ensureRect(*find(root, "Panel")).size().x, 192, 0.01);
}

// A disabled button's caption goes grey with its picture: fill, outline and shadow lose their
// colour but keep their brightness and alpha, and come back when it is enabled.
TEST_F(DrawTest, AGreyTextLosesTheColourOfItsFillOutlineAndShadow) {
    GameObject* root = make(R"({"name": "Root", "components": [{"type": "Canvas"}],
      "children": [{"name": "Label", "rect": {"size": [300, 80]},
        "components": [{"type": "Text", "text": "Claim", "fontSize": 40, "color": "#44cc44cc",
                        "outline": "#2a8a2c", "outlineWidth": 3}]}]})");
    ASSERT_TRUE(root);
    auto* text = find(root, "Label")->getComponent<engine::ui::Text>();
    text->setShadow(engine::Color{0.8f, 0.2f, 0.1f, 1.0f}, {2, 2});
    const auto greyed = [](engine::render::Rgba c) { return c.r == c.g && c.g == c.b; };
    for (bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey" : "coloured");
        text->setGray(grey);
        list_.clear();
        ui().buildDrawList(list_);
        ASSERT_EQ(list_.texts().size(), 1u);
        const auto& s = list_.texts()[0].style;
        // In the second pass this needs unequal channels, so the fill, outline and shadow colours
        // chosen above must not be greys themselves.
        EXPECT_EQ(greyed(s.color), grey);
        EXPECT_EQ(greyed(s.outlineColor), grey);
        EXPECT_EQ(greyed(s.shadowColor), grey);
        EXPECT_EQ(s.color.a, 0xcc);
    }
    text->setGray(true);
    list_.clear();
    ui().buildDrawList(list_);
    // Brightness kept: the green fill becomes a light grey, the dark outline a dark one.
    EXPECT_GT(list_.texts()[0].style.color.r, 120);
    // The limit of 120 depends on how brightness is weighed. The fill 68, 204, 68 has a plain mean
    // of only 113, but with green weighted as in Rec. 601 it gives about 148; the outline 42, 138,
    // 44 comes to about 99.
    EXPECT_LT(list_.texts()[0].style.outlineColor.r, 120);
}

TEST_F(DrawTest, VerticalGradientBandsRunFromTopToBottomColour) {
    GameObject* root = make(R"({"name": "Root", "components": [{"type": "Canvas"}],
      "children": [{"name": "Bar", "rect": {"size": [100, 80]}, "components": [{"type": "Image"}]}]})");
    auto* img = find(root, "Bar")->getComponent<engine::ui::Image>();
    img->setVerticalGradient({255, 255, 255, 255}, {0, 0, 0, 255});
    ui().buildDrawList(list_);
    const auto& q = list_.quads();
    // One quad for each of eight bands, 10 units high in this 80 high bar.
    ASSERT_EQ(q.size(), 8u);
    EXPECT_NEAR(q[0].p[0].y, 960 - 40, 0.01);
    EXPECT_NEAR(q[7].p[2].y, 960 + 40, 0.01);
    EXPECT_EQ(q[0].tint.r, 239);  // centre of the first band: 1/16 of the way down
    // The last band's centre is 15/16 of the way down: 255 / 16 = 15.9, rounded to 16.
    EXPECT_EQ(q[7].tint.r, 16);
    for (size_t i = 1; i < q.size(); ++i) EXPECT_LT(q[i].tint.r, q[i - 1].tint.r);

    // A group at half alpha fades the gradient too; clearing it returns to one quad.
    find(root, "Bar")->addComponent<engine::ui::CanvasGroup>()->setAlpha(0.5f);
    ui().buildDrawList(list_);
    EXPECT_EQ(list_.quads()[0].tint.a, 128);
    img->clearGradient();
    ui().buildDrawList(list_);
    EXPECT_EQ(list_.quads().size(), 1u);
}

TEST_F(DrawTest, MaskClipsTheTextsInside) {
    engine::render::SoftwareBackend backend({1080, 1920});
    if (!backend.ok()) GTEST_SKIP() << "no software renderer";
    // The window's own picture is fully transparent but still clips, so a lit pixel can only come
    // from the text.
    make(R"({"name": "Root", "components": [{"type": "Canvas"}],
      "children": [{"name": "Window", "rect": {"size": [200, 80]},
                    "components": [{"type": "Image", "color": "#00000000"}, {"type": "Mask"}],
        "children": [{"name": "Label", "rect": {"size": [1000, 300]},
                      "components": [{"type": "Text", "text": "WWWWWWWWWW", "fontSize": 150,
                                      "alignment": "MiddleCenter"}]}]}]})");
    ui().buildDrawList(list_);
    backend.setClearColor(engine::render::kBlack);
    backend.beginFrame();
    backend.submit(list_);
    backend.endFrame();
    // The window spans x 440..640, y 920..1000; the label would reach x 40..1040, y 810..1110.
    int inside = 0, outside = 0;
    // Sampling one pixel in two each way is enough, and the scan reaches 10 past the label's rect
    // on each side.
    for (int y = 800; y < 1120; y += 2)
        for (int x = 30; x < 1050; x += 2) {
            const auto c = backend.pixel(x, y);
            const bool lit = c.r > 8 || c.g > 8 || c.b > 8;
            const bool in = x >= 440 && x < 640 && y >= 920 && y < 1000;
            (in ? inside : outside) += lit ? 1 : 0;
        }
    // Without this an empty frame would pass, since nothing lit also means nothing outside.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(DrawTest, OffscreenFrameShowsTheTopCanvas) {
    engine::render::SoftwareBackend backend({1080, 1920});
    if (!backend.ok()) GTEST_SKIP() << "no software renderer";
    make(R"({"name": "Low", "components": [{"type": "Canvas", "sortingOrder": 0}],
      "children": [{"name": "Blue", "rect": {"size": [400, 400]}, "components": [{"type": "Image", "color": "#0000ff"}]}]})");
    make(R"({"name": "High", "components": [{"type": "Canvas", "sortingOrder": 1}],
      "children": [{"name": "Red", "rect": {"size": [100, 100], "pos": [100, 0]}, "components": [{"type": "Image", "color": "#ff0000"}]}]})");
    ui().buildDrawList(list_);
    backend.beginFrame();
    backend.submit(list_);
    backend.endFrame();
    // x 640 lies in both squares, red 590 to 690 and blue 340 to 740, and the higher canvas has to
    // win; at 440 there is only blue.
    EXPECT_EQ(backend.pixel(640, 960), (engine::render::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(backend.pixel(440, 960), (engine::render::Rgba{0, 0, 255, 255}));
    // No clear colour was set in this test, so it checks no more than that the corner isn't blue.
    EXPECT_NE(backend.pixel(100, 100), (engine::render::Rgba{0, 0, 255, 255}));
}

}  // namespace
