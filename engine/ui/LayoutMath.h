// Interface layout arithmetic, free of scene objects so that it can be checked on its own:
// rect transforms (anchors, pivot, size delta, anchored position, offsets), the canvas scaler,
// grid / horizontal / vertical layout groups and the recycling list view's window.
//
// Layout space is the canvas scaler's space (1080 x 1920 reference): origin top-left, y down.
// Anchors and pivots use the same orientation: (0, 0) is the top-left corner, (1, 1) bottom-right.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/render/Types.h"

namespace engine::ui {

// The same plain values the draw list uses, so rects pass to the renderer unchanged.
using Point = render::Point;
using Rect = render::Rect;

// A whole number of layout units (already floored or ceiled) as an int within [lo, hi]: sizes
// from a template can make quotients far beyond int's range, where a plain cast is undefined.
// Not a number gives lo.
inline int clampToInt(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : static_cast<int>(v);
}

// ---- Rect transform -----------------------------------------------------------------------------

struct RectData {
    Point anchorMin{0.5f, 0.5f};
    Point anchorMax{0.5f, 0.5f};
    Point pivot{0.5f, 0.5f};
    Point sizeDelta{100.0f, 100.0f};
    Point anchoredPosition{0.0f, 0.0f};
};

struct RectResult {
    Rect rect;              // own rect, relative to the own pivot
    Point localPosition;    // own pivot, in the parent's pivot-relative space
    Point anchorReference;  // where anchoredPosition (0, 0) puts the pivot
};

// parentRect is the parent's own rect relative to its pivot (RectResult::rect of the parent).
RectResult computeRect(const Rect& parentRect, const RectData& data);

// Offsets are the distances of the rect's corners from the anchor corners.
Point offsetMin(const RectData& data);
Point offsetMax(const RectData& data);
void setOffsets(RectData& data, Point offsetMin, Point offsetMax);

// Anchors spanning the whole parent with no offsets.
RectData stretchRect();

// ---- Canvas scaler ------------------------------------------------------------------------------
// Scale with screen size, matching width or height.

struct ScalerResult {
    float scaleFactor = 1.0f;  // screen pixels per layout unit
    float width = 0.0f;        // canvas size in layout units
    float height = 0.0f;
};

// match 0 follows the width, 1 the height; values between blend logarithmically.
ScalerResult scaleCanvas(float screenW, float screenH, float referenceW, float referenceH,
                         float match);

// ---- Layout groups ------------------------------------------------------------------------------

enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Fraction (0, 0.5, 1) of the free space placed before the content on each axis.
Point alignmentFraction(Alignment a);

struct Padding {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};

struct LinearLayout {
    bool vertical = false;
    Padding padding;
    float spacing = 0.0f;
    Alignment childAlignment = Alignment::UpperLeft;
    bool controlWidth = false;  // the group sets the children's widths
    bool controlHeight = false;
    bool forceExpandWidth = false;  // with control: share out the free space
    bool forceExpandHeight = false;
    bool reverse = false;
};

// childSizes are the children's own sizes; the result rects are relative to the container's
// top-left corner.
std::vector<Rect> layoutLinear(const LinearLayout& layout, Point containerSize,
                               const std::vector<Point>& childSizes);
// The same into `out`, keeping its capacity (layout passes run every frame).
void layoutLinear(const LinearLayout& layout, Point containerSize,
                  const std::vector<Point>& childSizes, std::vector<Rect>& out);

enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class Axis { Horizontal, Vertical };
enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

struct GridLayout {
    Padding padding;
    Point cellSize{100.0f, 100.0f};
    Point spacing{0.0f, 0.0f};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Alignment childAlignment = Alignment::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
};

struct GridShape {
    int columns = 0;
    int rows = 0;
};

GridShape gridShape(const GridLayout& layout, Point containerSize, std::size_t childCount);
std::vector<Rect> layoutGrid(const GridLayout& layout, Point containerSize, std::size_t childCount);
void layoutGrid(const GridLayout& layout, Point containerSize, std::size_t childCount,
                std::vector<Rect>& out);

// ---- Recycling list view ------------------------------------------------------------------------
// Along one axis; positions grow with the scroll offset (down or right).--

struct ListWindow {
    float itemExtent = 100.0f;  // item size along the scroll axis
    float spacing = 0.0f;
    float paddingStart = 0.0f;
    float paddingEnd = 0.0f;
    float viewportExtent = 0.0f;
    // Snapping lines an item up with the viewport's start (false) or its middle (true); in the
    // middle, the first and the last item may scroll to the middle too.
    bool snapCentre = false;

    float stride() const { return itemExtent + spacing; }
    float contentExtent(int count) const;
    float minScroll(int count) const;
    float maxScroll(int count) const;
    // The offset at which the item rests when snapped.
    float restOffset(int index) const;
    float itemStart(int index) const { return paddingStart + static_cast<float>(index) * stride(); }
    // Most items that can be visible at once, whatever the scroll offset.
    int capacity() const;
    // First and last index intersecting the viewport at this offset; last < first when none.
    struct Range {
        int first = 0;
        int last = -1;
        int size() const { return last >= first ? last - first + 1 : 0; }
    };
    Range visible(float scroll, int count) const;
    // Offset that lines the nearest item up with the viewport's start or middle.
    float snapOffset(float scroll, int count) const;
    int nearestIndex(float scroll, int count) const;
};

}  // namespace engine::ui
