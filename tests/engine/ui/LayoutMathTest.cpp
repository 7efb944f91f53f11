// Tests engine/ui/LayoutMath.h: rect transforms, canvas scaler, layout groups, list window.
#include "engine/ui/LayoutMath.h"

#include <gtest/gtest.h>

namespace engine::ui {
namespace {

// Absorbs float rounding in values such as 280 / 3, yet is far below one unit of layout.
constexpr float kEps = 0.01f;

// Compares edge by edge, so a failure names the side that is off; the label tells which case it
// came from.
void expectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
    EXPECT_NEAR(got.w, want.w, kEps) << what;
    EXPECT_NEAR(got.h, want.h, kEps) << what;
}

// localPosition is where the pivot lands in the parent's coordinates, while rect is the box
// relative to that pivot. A box centred on its pivot therefore has a negative x and y.
struct RectCase {
    const char* name;
    Rect parent;
    RectData data;
    Point localPosition;
    Rect rect;
};

// The y axis points down: anchor {0, 0} is the parent's top-left corner and {1, 1} its
// bottom-right.
TEST(RectTransformMath, AnchorsPivotSizeAndPosition) {
    const Rect screen{0, 0, 1080, 1920};
    // The data fields are anchor min, anchor max, pivot, size delta and position. With the anchors
    // together, the delta is the size itself; with them apart, it is added to the span between
    // them, so the stretched case gives 1080 - 40 = 1040 by 1920 - 40 = 1880. In the corner case
    // the pivot lies at 1080 - 10 = 1070 and the box reaches back from it, from -80 to 0.
    const RectCase cases[] = {
        {"centred box",
         screen,
         {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {200, 100}, {10, 20}},
         {550, 980},
         {-100, -50, 200, 100}},
        {"stretched with margins",
         screen,
         {{0, 0}, {1, 1}, {.5f, .5f}, {-40, -40}, {0, 0}},
         {540, 960},
         {-520, -940, 1040, 1880}},
        {"top-left in a centred parent",
         {-50, -50, 100, 100},
         {{0, 0}, {0, 0}, {0, 0}, {20, 10}, {5, 5}},
         {-45, -45},
         {0, 0, 20, 10}},
        {"bottom-right corner inset",
         screen,
         {{1, 1}, {1, 1}, {1, 1}, {80, 60}, {-10, -10}},
         {1070, 1910},
         {-80, -60, 80, 60}},
        {"top bar stretched across",
         screen,
         {{0, 0}, {1, 0}, {.5f, 0}, {0, 120}, {0, 0}},
         {540, 0},
         {-540, 0, 1080, 120}},
    };
    for (const auto& c : cases) {
        const RectResult r = computeRect(c.parent, c.data);
        EXPECT_NEAR(r.localPosition.x, c.localPosition.x, kEps) << c.name;
        EXPECT_NEAR(r.localPosition.y, c.localPosition.y, kEps) << c.name;
        expectRect(r.rect, c.rect, c.name);
    }
}

// With stretched anchors the size delta is the max offset minus the min offset: -8 - 12 = -20 and
// -50 - 30 = -80. The uneven pivot makes sure that the position is worked out from the pivot and
// not from the centre.
TEST(RectTransformMath, OffsetsRoundTripThroughSizeAndPosition) {
    RectData d;
    d.anchorMin = {0, 0};
    d.anchorMax = {1, 1};
    d.pivot = {0.25f, 0.75f};
    setOffsets(d, {12, 30}, {-8, -50});
    EXPECT_NEAR(d.sizeDelta.x, -20, kEps);
    EXPECT_NEAR(d.sizeDelta.y, -80, kEps);
    EXPECT_NEAR(offsetMin(d).x, 12, kEps);
    EXPECT_NEAR(offsetMin(d).y, 30, kEps);
    EXPECT_NEAR(offsetMax(d).x, -8, kEps);
    EXPECT_NEAR(offsetMax(d).y, -50, kEps);
    // The rect those offsets describe inside a 400 x 300 parent at its top-left.
    const RectResult r = computeRect({0, 0, 400, 300}, d);
    // Adding the pivot's position to the rect's own corner gives the corner in the parent. In x
    // the pivot is at 12 + 0.25 * 380 = 107 and the rect starts at -95, which gives 12 again.
    EXPECT_NEAR(r.localPosition.x + r.rect.x, 12, kEps);
    EXPECT_NEAR(r.localPosition.y + r.rect.y, 30, kEps);
    EXPECT_NEAR(r.rect.w, 380, kEps);
    EXPECT_NEAR(r.rect.h, 220, kEps);
}

// Match 0 takes the width ratio and 1 the height ratio. Halfway between them the ratios blend
// geometrically: 1.3333 and 1.0 give sqrt(1.3333) = 1.1547, where a plain average would give
// 1.1667.
TEST(CanvasScalerMath, MatchWidthOrHeight) {
    struct Case {
        float w, h, match;
        float factor, cw, ch;
    } cases[] = {
        {1080, 1920, 0, 1.0f, 1080, 1920},     // the reference itself
        {540, 960, 0, 0.5f, 1080, 1920},       // the default window
        {1080, 2340, 0, 1.0f, 1080, 2340},     // taller phone, width kept
        {1440, 1920, 1, 1.0f, 1440, 1920},     // wider screen, height kept
        {1440, 1920, 0, 1.3333f, 1080, 1440},  // wider screen, width kept
        {1440, 1920, 0.5f, 1.1547f, 1247.08f, 1662.77f},
    };
    for (const auto& c : cases) {
        // The canvas size is the screen divided by the factor, so 540 x 960 at 0.5 is again 1080 x
        // 1920. The tolerances are wider than kEps for sizes because the expected values are
        // rounded.
        const ScalerResult r = scaleCanvas(c.w, c.h, 1080, 1920, c.match);
        EXPECT_NEAR(r.scaleFactor, c.factor, 1e-3) << c.w << "x" << c.h << " m" << c.match;
        EXPECT_NEAR(r.width, c.cw, 0.1) << c.w << "x" << c.h << " m" << c.match;
        EXPECT_NEAR(r.height, c.ch, 0.1) << c.w << "x" << c.h << " m" << c.match;
    }
    // A minimised window must not produce infinities.
    const ScalerResult zero = scaleCanvas(0, 0, 1080, 1920, 0);
    // A zero ratio would otherwise be divided by; the factor falls back to 1 and the width to the
    // reference width.
    EXPECT_EQ(zero.scaleFactor, 1.0f);
    EXPECT_EQ(zero.width, 1080.0f);
}

TEST(LayoutGroupMath, HorizontalAndVertical) {
    LinearLayout row;
    row.padding = {10, 10, 10, 10};
    row.spacing = 10;
    row.childAlignment = Alignment::MiddleCenter;
    // The children and the gap take 100 + 10 + 50 = 160 of the 480 inside the padding. Half of the
    // remaining 320 plus the padding puts the first at 170, and the second at 170 + 100 + 10 =
    // 280. Across the row, the 50 high child is centred in 80, at 10 + 15 = 25.
    auto r = layoutLinear(row, {500, 100}, {{100, 50}, {50, 80}});
    ASSERT_EQ(r.size(), 2u);
    expectRect(r[0], {170, 25, 100, 50}, "centred first");
    expectRect(r[1], {280, 10, 50, 80}, "centred second");

    row.childAlignment = Alignment::UpperLeft;
    // Reversing changes the order of placement, not of the results: r[i] still belongs to child i.
    // Child 1 sits at the padding, 10, and child 0 at 10 + 50 + 10 = 70.
    row.reverse = true;
    r = layoutLinear(row, {500, 100}, {{100, 50}, {50, 80}});
    expectRect(r[1], {10, 10, 50, 80}, "reversed: last child first");
    expectRect(r[0], {70, 10, 100, 50}, "reversed: first child after it");

    LinearLayout column;
    column.vertical = true;
    column.spacing = 10;
    column.controlWidth = column.controlHeight = true;
    column.forceExpandWidth = column.forceExpandHeight = true;
    // Two gaps leave 300 - 20 = 280 for three children, so each is 93.33 high and starts 103.33
    // below the one before. The width fills all 200.
    r = layoutLinear(column, {200, 300}, {{50, 50}, {50, 50}, {50, 50}});
    ASSERT_EQ(r.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        expectRect(r[i], {0, static_cast<float>(i) * (280.0f / 3 + 10), 200, 280.0f / 3},
                   "expanded column");
    }
    // Without control the children keep their own sizes, bottom-aligned here.
    column.controlWidth = column.controlHeight = false;
    column.childAlignment = Alignment::LowerRight;
    // The expand flags are still set, yet without control they change no size here. The block is
    // 40 + 10 + 60 = 110 high and starts at 300 - 110 = 190; each child lines up on the right by
    // its own width, at 200 - 50 and 200 - 80.
    r = layoutLinear(column, {200, 300}, {{50, 40}, {80, 60}});
    expectRect(r[0], {150, 190, 50, 40}, "lower right first");
    expectRect(r[1], {120, 240, 80, 60}, "lower right second");
    EXPECT_TRUE(layoutLinear(column, {200, 300}, {}).empty());
}

TEST(LayoutGroupMath, Grid) {
    // Besides the shape, each case checks the rect of a single child, the one at index probe,
    // chosen where a wrong fill order or corner would show.
    struct Case {
        const char* name;
        GridLayout grid;
        Point container;
        std::size_t count;
        GridShape shape;
        std::size_t probe;
        Rect probeRect;
    };
    // The cell size is left at its default, which the expected rects take to be 100 x 100. The
    // later grids are copies that change a few fields, so an edit here reaches all of them except
    // tiny.
    GridLayout flexible;
    flexible.spacing = {10, 10};
    GridLayout columns3 = flexible;
    columns3.constraint = Constraint::FixedColumnCount;
    columns3.constraintCount = 3;
    GridLayout fromRight = columns3;
    fromRight.startCorner = Corner::UpperRight;
    fromRight.childAlignment = Alignment::MiddleCenter;
    GridLayout rowsDown = flexible;
    rowsDown.constraint = Constraint::FixedRowCount;
    rowsDown.constraintCount = 2;
    rowsDown.startAxis = Axis::Vertical;
    GridLayout fromBottom = columns3;
    fromBottom.startCorner = Corner::LowerLeft;
    fromBottom.padding = {5, 0, 7, 0};

    // Four cells and three gaps take 430 of 500, and a fifth would need 540. From the right, the
    // 320 wide block is centred at 90 and child 0 takes its last column, 90 + 220 = 310. From the
    // bottom, the corner changes only the fill order: the block stays at the top, and child 0 is
    // in its lower row, at 7 + 110 = 117.
    const Case cases[] = {
        {"flexible fits four a row", flexible, {500, 500}, 6, {4, 2}, 5, {110, 110, 100, 100}},
        {"three columns", columns3, {500, 500}, 7, {3, 3}, 6, {0, 220, 100, 100}},
        {"from the right, centred", fromRight, {500, 500}, 3, {3, 1}, 0, {310, 200, 100, 100}},
        {"two rows filled downwards", rowsDown, {500, 500}, 5, {3, 2}, 3, {110, 110, 100, 100}},
        {"from the bottom with padding", fromBottom, {500, 500}, 4, {3, 2}, 0, {5, 117, 100, 100}},
    };
    for (const auto& c : cases) {
        const GridShape s = gridShape(c.grid, c.container, c.count);
        EXPECT_EQ(s.columns, c.shape.columns) << c.name;
        EXPECT_EQ(s.rows, c.shape.rows) << c.name;
        const auto rects = layoutGrid(c.grid, c.container, c.count);
        // Has to be an ASSERT, since the probe below indexes into the result.
        ASSERT_EQ(rects.size(), c.count) << c.name;
        expectRect(rects[c.probe], c.probeRect, c.name);
    }
    EXPECT_EQ(gridShape(flexible, {500, 500}, 0).columns, 0);
    // A container narrower than one cell still lays out one column instead of none.
    EXPECT_EQ(gridShape(flexible, {50, 500}, 3).columns, 1);
    // Cells so small that more than 2^31 would fit: every child in one row, no overflow.
    GridLayout tiny;
    tiny.cellSize = {1e-6f, 1e-6f};
    EXPECT_EQ(gridShape(tiny, {1e6f, 1e6f}, 5).columns, 5);
    // Filling along the other axis puts the same cap on the rows: the number of children, not the
    // number of cells that would fit.
    tiny.startAxis = Axis::Vertical;
    EXPECT_EQ(gridShape(tiny, {1e6f, 1e6f}, 5).rows, 5);
}

// Items start every 120 units: item i runs from 10 + 120 * i to 100 beyond that. The expected
// numbers below all come from this.
TEST(ListWindowMath, VisibleRangeSnapAndExtent) {
    ListWindow w;
    w.itemExtent = 100;
    w.spacing = 20;
    w.paddingStart = 10;
    w.viewportExtent = 500;

    EXPECT_EQ(w.capacity(), 6);
    // 20 items and 19 gaps after the leading padding: 10 + 2000 + 380 = 2390, and less the
    // viewport that leaves 1890 to scroll. Two items need only 230, so there the range is 0 and
    // not negative.
    EXPECT_NEAR(w.contentExtent(20), 2390, kEps);
    EXPECT_NEAR(w.maxScroll(20), 1890, kEps);
    EXPECT_EQ(w.maxScroll(2), 0.0f);

    // Both ends are inclusive. The empty list therefore ends at -1, which makes last - first + 1
    // come to zero.
    struct Case {
        float scroll;
        int count, first, last;
    } cases[] = {
        {0, 20, 0, 4},       // item 4 starts at 490, inside the 500 viewport
        {115, 20, 1, 5},     // item 0 ends at 110: gone; item 5 starts at 610 < 615
        {111, 20, 1, 5},     // only the gap after item 0 is in view
        {0, 3, 0, 2},        // fewer items than the viewport holds
        {1890, 20, 15, 19},  // scrolled to the end: item 15 ends at 1910
        {0, 0, 0, -1},       // empty list
    };
    for (const auto& c : cases) {
        const auto r = w.visible(c.scroll, c.count);
        EXPECT_EQ(r.first, c.first) << "scroll " << c.scroll << " count " << c.count;
        EXPECT_EQ(r.last, c.last) << "scroll " << c.scroll << " count " << c.count;
    }
    // A window too tall for its items to be counted in an int stays within bounds.
    ListWindow huge;
    huge.itemExtent = 1e-6f;
    huge.viewportExtent = 1e6f;
    EXPECT_GT(huge.capacity(), 0);
    EXPECT_LE(huge.capacity(), 4097);
    // The offset lies far past ten such tiny items, and the last index must still be held to count
    // - 1.
    EXPECT_EQ(huge.visible(5e5f, 10).last, 9);
    // Whatever the offset, never more items than the recycled set holds.
    for (float s = 0; s <= w.maxScroll(20); s += 7.5f) {
        EXPECT_LE(w.visible(s, 20).size(), w.capacity()) << s;
    }

    // Snapping goes to the nearest item start, here 10 or 130. Their midpoint is 70, and that tie
    // goes to the later item.
    EXPECT_NEAR(w.snapOffset(50, 20), 10, kEps);
    EXPECT_NEAR(w.snapOffset(70, 20), 130, kEps);
    // Item 16 starts at 1930, beyond the last reachable offset, so the end of the list wins over
    // an item start.
    EXPECT_NEAR(w.snapOffset(2000, 20), 1890, kEps);  // clamped to the end
    EXPECT_EQ(w.nearestIndex(-300, 20), 0);
}

}  // namespace
}  // namespace engine::ui
