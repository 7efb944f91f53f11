// Turning a DrawList into pixels, in two halves: Drawer walks the commands (clip nesting, text
// layout and glyph placement) and hands primitives to a Canvas, which puts them on an output.
// The window's canvas is an SDL hardware renderer; the offscreen canvas is our own rasteriser on
// an SDL surface. Both see the same primitives, so both show the same frame.
#pragma once

#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/render/Text.h"

namespace engine::render {

class Canvas {
public:
    virtual ~Canvas() = default;
    // The layout space shown on the output, scaled to fit and centred.
    virtual void setLayoutSize(float w, float h) = 0;
    virtual void clear(Rgba color) = 0;
    // Everything below is in layout space.
    virtual void quad(const Quad& q) = 0;
    virtual void glyph(const Glyph& g, float x, float y, Rgba color) = 0;
    virtual void setClip(const Rect* r) = 0;  // null: no clip
    virtual void finish() {}
};

class Drawer {
public:
    Drawer(Canvas& canvas, FontCache& fonts);
    void draw(const DrawList& list, FrameStats& stats);

private:
    void text(const DrawList& list, const TextCommand& t, FrameStats& stats);
    void applyClip();

    Canvas& canvas_;
    FontCache& fonts_;
    std::vector<Rect> clipStack_;
    TextLayout scratch_;
};

}  // namespace engine::render
