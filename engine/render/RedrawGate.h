// Whether a window frame shows anything new. A frame's draw list is held against the one last
// shown: anything but position and size (a picture, a colour, a text, a quad more or less; the
// same picture made at another size is the same picture) shows at once,
// and things that only moved show once one of them is `tolerance` output pixels or more from
// where it was drawn. A slow motion (a cat breathing) is so drawn as often as it moves a visible
// step, a fast one every frame, a still screen never; what is on screen is never further off.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/DrawList.h"

namespace engine::render {

class RedrawGate {
public:
    // Half an output pixel: below what the window's filtering shows as a step.
    static constexpr float kDefaultTolerance = 0.5f;

    // True when `list` must be drawn (and it is then held as the one on screen); `pixelScale`
    // is output pixels per layout unit.
    bool wants(const DrawList& list, float pixelScale);
    // The picture on screen is lost or stale (the window was resized or uncovered): the next
    // frame draws.
    void invalidate() { held_ = false; }
    // 0 draws every change, however small; below 0 draws every frame.
    void setTolerance(float pixels) { tolerance_ = pixels; }

private:
    bool sameAsShown(const DrawList& list, float layoutTolerance) const;
    DrawList shown_;
    std::vector<uint32_t> versions_;  // of the pictures of shown_'s quads, as they were drawn
    float shownScale_ = 0.0f;
    bool held_ = false;
    float tolerance_ = kDefaultTolerance;
};

}  // namespace engine::render
