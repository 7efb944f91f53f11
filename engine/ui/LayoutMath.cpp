/*
 * Turns layout settings into rects and scroll offsets by arithmetic alone, keeping no state
 * between calls. Anchored rects come from computeRect, and the offset functions convert between
 * two ways of writing the same size and position. The linear and grid layouts measure the whole
 * block, place it by the alignment's share of the free space, then step from child to child. The
 * list window turns a scroll offset into item indices and back, and snapOffset clamps the result
 * to the scroll range.
 */
#include "engine/ui/LayoutMath.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

// The anchors pick a box in the parent and sizeDelta is added to its size. A parent at x -100 and
// 200 wide, anchors 0 to 1, sizeDelta -20 and pivot 0.5 give a width of 180, a reference at 0 and
// a rect starting at -90.
RectResult computeRect(const Rect& parent, const RectData& d) {
    const float ax0 = parent.x + d.anchorMin.x * parent.w;
    const float ax1 = parent.x + d.anchorMax.x * parent.w;
    const float ay0 = parent.y + d.anchorMin.y * parent.h;
    const float ay1 = parent.y + d.anchorMax.y * parent.h;
    const float w = (ax1 - ax0) + d.sizeDelta.x;
    const float h = (ay1 - ay0) + d.sizeDelta.y;

    RectResult r;
    r.anchorReference = {ax0 + (ax1 - ax0) * d.pivot.x, ay0 + (ay1 - ay0) * d.pivot.y};
    r.localPosition = {r.anchorReference.x + d.anchoredPosition.x,
                       r.anchorReference.y + d.anchoredPosition.y};
    r.rect = {-d.pivot.x * w, -d.pivot.y * h, w, h};
    return r;
}

Point offsetMin(const RectData& d) {
    return {d.anchoredPosition.x - d.sizeDelta.x * d.pivot.x,
            d.anchoredPosition.y - d.sizeDelta.y * d.pivot.y};
}

Point offsetMax(const RectData& d) {
    return {d.anchoredPosition.x + d.sizeDelta.x * (1.0f - d.pivot.x),
            d.anchoredPosition.y + d.sizeDelta.y * (1.0f - d.pivot.y)};
}

// Inverse of offsetMin and offsetMax for the pivot already in d. Offsets 10 and -10 give sizeDelta
// -20 and, at pivot 0.5, anchoredPosition 0.
void setOffsets(RectData& d, Point mn, Point mx) {
    d.sizeDelta = {mx.x - mn.x, mx.y - mn.y};
    d.anchoredPosition = {mn.x + d.sizeDelta.x * d.pivot.x, mn.y + d.sizeDelta.y * d.pivot.y};
}

RectData stretchRect() {
    RectData d;
    d.anchorMin = {0, 0};
    d.anchorMax = {1, 1};
    d.sizeDelta = {0, 0};
    return d;
}

ScalerResult scaleCanvas(float screenW, float screenH, float refW, float refH, float match) {
    ScalerResult r;
    // The logarithms below need positive ratios; otherwise the scale stays 1 and the canvas takes
    // the reference size.
    if (screenW <= 0 || screenH <= 0 || refW <= 0 || refH <= 0) {
        r.width = refW;
        r.height = refH;
        return r;
    }
    match = std::clamp(match, 0.0f, 1.0f);
    // In logarithms, twice as wide and half as high cancel out at match 0.5. Ratios of 2 and 1
    // give lw 1 and lh 0, so a scale of about 1.414.
    const float lw = std::log2(screenW / refW);
    const float lh = std::log2(screenH / refH);
    r.scaleFactor = std::exp2(lw + (lh - lw) * match);
    r.width = screenW / r.scaleFactor;
    r.height = screenH / r.scaleFactor;
    return r;
}

// Relies on the enum's order, row by row: LowerCenter is 7, so 7 % 3 = 1 gives 0.5 across and 7 /
// 3 = 2 gives 1 down.
Point alignmentFraction(Alignment a) {
    const int i = static_cast<int>(a);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

std::vector<Rect> layoutLinear(const LinearLayout& l, Point container,
                               const std::vector<Point>& sizes) {
    std::vector<Rect> out;
    layoutLinear(l, container, sizes, out);
    return out;
}

// Works on a main and a cross axis so that one loop serves rows and columns. A child keeps its own
// size on an axis unless both control and expand are set for it.
void layoutLinear(const LinearLayout& l, Point container, const std::vector<Point>& sizes,
                  std::vector<Rect>& out) {
    const std::size_t n = sizes.size();
    out.resize(n);
    // Must precede n - 1 below, which would wrap around at zero.
    if (n == 0) return;

    const bool v = l.vertical;
    const float padMainStart = v ? l.padding.top : l.padding.left;
    const float padMainEnd = v ? l.padding.bottom : l.padding.right;
    const float padCrossStart = v ? l.padding.left : l.padding.top;
    const float padCrossEnd = v ? l.padding.right : l.padding.bottom;
    const float innerMain = (v ? container.y : container.x) - padMainStart - padMainEnd;
    const float innerCross = (v ? container.x : container.y) - padCrossStart - padCrossEnd;
    const bool controlMain = v ? l.controlHeight : l.controlWidth;
    const bool controlCross = v ? l.controlWidth : l.controlHeight;
    const bool expandMain = v ? l.forceExpandHeight : l.forceExpandWidth;
    const bool expandCross = v ? l.forceExpandWidth : l.forceExpandHeight;
    const Point frac = alignmentFraction(l.childAlignment);
    const float fracMain = v ? frac.y : frac.x;
    const float fracCross = v ? frac.x : frac.y;

    const float gaps = l.spacing * static_cast<float>(n - 1);
    // With 320 inside, three children and spacing 10, each gets (320 - 20) / 3 = 100; gaps wider
    // than the container give 0.
    const float shared = std::max(0.0f, (innerMain - gaps) / static_cast<float>(n));
    float total = gaps;
    const auto mainSize = [&](std::size_t i) {
        return (controlMain && expandMain) ? shared : (v ? sizes[i].y : sizes[i].x);
    };
    const auto crossSize = [&](std::size_t i) {
        return (controlCross && expandCross) ? innerCross : (v ? sizes[i].x : sizes[i].y);
    };
    for (std::size_t i = 0; i < n; ++i) total += mainSize(i);

    // Content larger than the container makes the free space negative, so the alignment decides
    // which side it spills over.
    float pos = padMainStart + (innerMain - total) * fracMain;
    for (std::size_t k = 0; k < n; ++k) {
        // Reversing changes only the order of placement; out[i] still belongs to child i.
        const std::size_t i = l.reverse ? n - 1 - k : k;
        const float cs = crossSize(i), ms = mainSize(i);
        const float cross = padCrossStart + (innerCross - cs) * fracCross;
        out[i] = v ? Rect{cross, pos, cs, ms} : Rect{pos, cross, ms, cs};
        pos += ms + l.spacing;
    }
}

// Divisions round up so that a partly filled line counts: 7 children in 3 fixed columns take (7 +
// 2) / 3 = 3 rows.
GridShape gridShape(const GridLayout& g, Point container, std::size_t count) {
    GridShape s;
    if (count == 0) return s;
    const int n = static_cast<int>(count);
    const int fixed = std::max(1, g.constraintCount);
    switch (g.constraint) {
        case Constraint::FixedColumnCount:
            s.columns = std::min(fixed, n);
            s.rows = (n + fixed - 1) / fixed;
            break;
        case Constraint::FixedRowCount:
            s.rows = std::min(fixed, n);
            s.columns = (n + fixed - 1) / fixed;
            break;
        case Constraint::Flexible: {
            const float innerW = container.x - g.padding.left - g.padding.right;
            const float innerH = container.y - g.padding.top - g.padding.bottom;
            const float strideX = g.cellSize.x + g.spacing.x;
            const float strideY = g.cellSize.y + g.spacing.y;
            // The last cell needs no gap after it, so one spacing is added before dividing: (320 +
            // 10) / 110 gives 3 columns. The small extra keeps rounding from losing a column that
            // fits exactly; the lower bound of 1 keeps the next division valid.
            if (g.startAxis == Axis::Horizontal) {
                s.columns =
                    strideX > 0
                        ? clampToInt(std::floor((innerW + g.spacing.x + 0.001f) / strideX), 1, n)
                        : n;
                s.rows = (n + s.columns - 1) / s.columns;
            } else {
                s.rows =
                    strideY > 0
                        ? clampToInt(std::floor((innerH + g.spacing.y + 0.001f) / strideY), 1, n)
                        : n;
                s.columns = (n + s.rows - 1) / s.rows;
            }
            break;
        }
    }
    return s;
}

std::vector<Rect> layoutGrid(const GridLayout& g, Point container, std::size_t count) {
    std::vector<Rect> out;
    layoutGrid(g, container, count, out);
    return out;
}

// startAxis alone picks the fill direction. The block is aligned as a whole, so a partly filled
// last line begins at the start corner's side.
void layoutGrid(const GridLayout& g, Point container, std::size_t count, std::vector<Rect>& out) {
    out.resize(count);
    if (count == 0) return;
    const GridShape s = gridShape(g, container, count);

    // A fixed row count fills down the columns unless told otherwise.
    const Axis axis = g.startAxis;
    const float blockW = static_cast<float>(s.columns) * g.cellSize.x +
                         static_cast<float>(s.columns - 1) * g.spacing.x;
    const float blockH =
        static_cast<float>(s.rows) * g.cellSize.y + static_cast<float>(s.rows - 1) * g.spacing.y;
    const float innerW = container.x - g.padding.left - g.padding.right;
    const float innerH = container.y - g.padding.top - g.padding.bottom;
    const Point frac = alignmentFraction(g.childAlignment);
    const float x0 = g.padding.left + (innerW - blockW) * frac.x;
    const float y0 = g.padding.top + (innerH - blockH) * frac.y;
    const bool flipX = g.startCorner == Corner::UpperRight || g.startCorner == Corner::LowerRight;
    const bool flipY = g.startCorner == Corner::LowerLeft || g.startCorner == Corner::LowerRight;

    for (std::size_t i = 0; i < count; ++i) {
        const int k = static_cast<int>(i);
        int col, row;
        if (axis == Axis::Horizontal) {
            col = k % s.columns;
            row = k / s.columns;
        } else {
            row = k % s.rows;
            col = k / s.rows;
        }
        // Mirrors the cell within the block: with 3 columns, column 0 becomes 2.
        if (flipX) col = s.columns - 1 - col;
        if (flipY) row = s.rows - 1 - row;
        out[i] = {x0 + static_cast<float>(col) * (g.cellSize.x + g.spacing.x),
                  y0 + static_cast<float>(row) * (g.cellSize.y + g.spacing.y), g.cellSize.x,
                  g.cellSize.y};
    }
}

float ListWindow::contentExtent(int count) const {
    if (count <= 0) return paddingStart + paddingEnd;
    return paddingStart + paddingEnd + static_cast<float>(count) * itemExtent +
           static_cast<float>(count - 1) * spacing;
}

// When centring, early items can rest at negative offsets: item 0 of 100 in a viewport of 300,
// unpadded, rests at -100.
float ListWindow::restOffset(int index) const {
    const float start = itemStart(index);
    return snapCentre ? start + (itemExtent - viewportExtent) / 2 : start;
}

float ListWindow::minScroll(int count) const {
    if (!snapCentre || count <= 0) return 0.0f;
    return std::min(0.0f, restOffset(0));
}

// Centring can extend the range: five items of 100 in a viewport of 300 normally end at 200, but
// the last rests at 300.
float ListWindow::maxScroll(int count) const {
    const float end = std::max(0.0f, contentExtent(count) - viewportExtent);
    if (!snapCentre || count <= 0) return end;
    return std::max(end, restOffset(count - 1));
}

// More rows than any screen has pixels: a window that would need more is a broken template.
constexpr int kMaxWindowItems = 4096;

int ListWindow::capacity() const {
    if (stride() <= 0) return 0;
    // The extra one covers items cut at both edges: 300 over a stride of 100 fits 3, yet offset 50
    // shows 4.
    return clampToInt(std::ceil(viewportExtent / stride()), 0, kMaxWindowItems) + 1;
}

ListWindow::Range ListWindow::visible(float scroll, int count) const {
    Range r;
    if (count <= 0 || stride() <= 0 || viewportExtent <= 0) return r;
    const float top = scroll - paddingStart;
    const float bottom = scroll + viewportExtent - paddingStart;
    // -1 stands for a viewport starting before the first item; count, for one past the last,
    // leaves the range empty.
    int first = clampToInt(std::floor(top / stride()), -1, count);
    // An item is visible when its body (not the gap after it) reaches into the viewport.
    if (first >= 0 && top - static_cast<float>(first) * stride() >= itemExtent) ++first;
    // Rounding up and subtracting 1 leaves out an item that begins exactly at the bottom edge.
    int last = clampToInt(std::ceil(bottom / stride()), 0, count) - 1;
    r.first = std::max(0, first);
    r.last = std::min(count - 1, last);
    return r;
}

int ListWindow::nearestIndex(float scroll, int count) const {
    if (count <= 0 || stride() <= 0) return 0;
    // Undoes restOffset's centring: with items of 100 and a viewport of 300, offset 140 becomes
    // 240, nearest to item 2.
    const float along = snapCentre ? scroll + (viewportExtent - itemExtent) / 2 : scroll;
    const int i = static_cast<int>(std::lround((along - paddingStart) / stride()));
    return std::clamp(i, 0, count - 1);
}

float ListWindow::snapOffset(float scroll, int count) const {
    if (count <= 0) return 0.0f;
    const float target = restOffset(nearestIndex(scroll, count));
    // An item near the end may rest out of reach: with five items of 100 in a viewport of 250,
    // item 3 rests at 300 but is held at 250.
    return std::clamp(target, minScroll(count), maxScroll(count));
}

}  // namespace engine::ui
