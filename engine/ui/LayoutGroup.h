// Components that arrange their active children: in a row, in a column, or in a grid. Children
// are placed from the container's top-left corner; the arithmetic is in LayoutMath.h.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/LayoutMath.h"

namespace engine::ui {

class LayoutGroup : public Behaviour, public ILayoutController {
public:
    void controlLayout(RectTransform& self) override;

protected:
    // Rects relative to the container's top-left, one per child size given.
    virtual void arrange(Point containerSize, const std::vector<Point>& childSizes,
                         std::vector<Rect>& out) = 0;
    // Whether the group sets the children's sizes (else only their positions).
    virtual bool controlsWidth() const = 0;
    virtual bool controlsHeight() const = 0;

private:
    std::vector<RectTransform*> children_;
    std::vector<Point> sizes_;
    std::vector<Rect> rects_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    LinearLayout& settings() { return settings_; }
    const LinearLayout& settings() const { return settings_; }

protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) { settings_.vertical = vertical; }
    void arrange(Point containerSize, const std::vector<Point>& childSizes,
                 std::vector<Rect>& out) override;
    bool controlsWidth() const override { return settings_.controlWidth; }
    bool controlsHeight() const override { return settings_.controlHeight; }

private:
    LinearLayout settings_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

class GridLayoutGroup : public LayoutGroup {
public:
    GridLayout& settings() { return settings_; }
    const GridLayout& settings() const { return settings_; }

protected:
    void arrange(Point containerSize, const std::vector<Point>& childSizes,
                 std::vector<Rect>& out) override;
    bool controlsWidth() const override { return true; }
    bool controlsHeight() const override { return true; }

private:
    GridLayout settings_;
};

}  // namespace engine::ui
