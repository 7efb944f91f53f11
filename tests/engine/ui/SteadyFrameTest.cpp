// Tests that a steady interface frame (layout, draw list, raycast) allocates nothing, on a tree
// shaped like the main screen. Its own program because it replaces the global operator new.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/ListView.h"
#include "tests/engine/ui/UiFixture.h"
#include "tests/support/AllocationCounter.h"

namespace {

// Builds a canvas shaped like the main screen from inline template text, warms it up, then checks
// that a hundred more rounds leave the allocation counter where it was. The text joins twelve
// generated board cells with a background, a top bar and a list, and the test gives that list its
// items in code. Each round steps the engine, refills one shared draw list and raycasts. The
// counter must be read after the warm-up, or first-time growth would count as a failure.
std::string mainFrame() {
    std::string cells;
    for (int i = 0; i < 12; ++i) {
        if (i) cells += ",";
        // The sprite number wraps after eight, so cell 8 shows cat_01 again, while the label runs
        // on from 1 to 12.
        cells += R"({"name": ")" + std::to_string(i) +
                 R"(", "components": [{"type": "Image", "sprite": "ui/main/board_cell.svg"}],
          "children": [{"name": "Cat", "rect": {"size": [180, 180]}, "components": [{"type": "Canvas", "sortingOrder": 1},
             {"type": "Image", "sprite": "cats/cat_0)" +
                 std::to_string(i % 8 + 1) + R"(.svg"}],
             "children": [{"name": "Lv", "rect": {"size": [80, 40], "pos": [0, 70]}, "components": [{"type": "Text", "text": ")" +
                 std::to_string(i + 1) + R"("}]}]}]})";
    }
    return R"({"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}],
      "children": [
        {"name": "Bg", "rect": {"stretch": true}, "components": [{"type": "Image", "sprite": "ui/main/background.svg"}]},
        {"name": "Top", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 220]},
         "components": [{"type": "Image", "sprite": "ui/main/topbar.svg"}, {"type": "HorizontalLayoutGroup", "spacing": 20, "childAlignment": "MiddleCenter"}],
         "children": [
           {"name": "Gold", "rect": {"size": [300, 80]}, "components": [{"type": "Image", "sprite": "ui/main/counter_bg.svg", "imageType": "sliced", "border": [32, 32, 32, 32]}],
            "children": [{"name": "Num", "rect": {"stretch": true}, "components": [{"type": "Text", "text": "12.5K", "outline": "#000000"}]}]},
           {"name": "Exp", "rect": {"size": [300, 40]}, "components": [{"type": "Image", "sprite": "ui/common/progress_fill.svg", "imageType": "filled", "fillAmount": 0.4}]}]},
        {"name": "Board", "rect": {"size": [900, 700]}, "components": [{"type": "GridLayoutGroup", "cellSize": [200, 200], "spacing": [20, 20], "constraint": "columns", "constraintCount": 4}],
         "children": [)" +
           cells + R"(]},
        {"name": "List", "rect": {"size": [900, 300], "pos": [0, 600]}, "components": [{"type": "Mask"}, {"type": "Image"}, {"type": "ListView", "itemSize": 90}]}
      ]})";
}

using engine::GameObject;

class SteadyFrameTest : public uitest::UiTest {};

TEST_F(SteadyFrameTest, LayoutDrawAndRaycastAllocateNothing) {
    GameObject* root = make(mainFrame());
    ASSERT_TRUE(root);
    auto* list = find(root, "List")->getComponent<engine::ui::ListView>();
    list->setItemFactory([](engine::Transform* parent) {
        GameObject* go = GameObject::create("Item", parent);
        go->addComponent<engine::ui::Image>();
        return go;
    });
    list->setItemCount(30);
    list->setItemRenderer([](GameObject&, int) {});
    // Declared outside both loops: the buffers it grows in the warm-up are the ones the measured
    // rounds refill.
    engine::render::DrawList drawList;
    for (int i = 0; i < 5; ++i) {  // first-time growth: pictures, buffers
        frame();
        ui().buildDrawList(drawList);
        events().objectAt({540, 960});
    }
    ASSERT_GT(drawList.quads().size(), 30u);
    // Twelve cell labels plus the gold counter make 13. An exact count shows that the whole tree
    // is drawn, so a zero below cannot come from an empty frame.
    ASSERT_EQ(drawList.texts().size(), 13u);

    const size_t before = cats::testing::allocationCount();
    for (int i = 0; i < 100; ++i) {
        frame();
        ui().buildDrawList(drawList);
        events().objectAt({540, 960});
        // The warm-up never asks for this point, so a raycast at a new place must also do without
        // fresh memory.
        events().objectAt({100, 100});
    }
    EXPECT_EQ(cats::testing::allocationCount() - before, 0u);
}

}  // namespace
