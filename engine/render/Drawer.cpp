/*
 * Replays a draw list onto a canvas in command order. A quad passes straight through, a text is
 * laid out if it brings no layout and is then placed glyph by glyph, and clip commands work on a
 * stack whose top is the intersection of the open clips. The stack and the scratch layout are
 * members reused from command to command, so a drawer handles one list at a time. A canvas may
 * hold primitives back until the closing finish().
 */
#include "engine/render/Drawer.h"

#include <cmath>

#include "engine/json/Utf8.h"

namespace engine::render {

namespace {

Rgba withAlpha(Rgba c, uint8_t alpha) {
    // The two alphas are multiplied, and the 127 makes the division round to nearest: 128 with 128
    // gives (16384 + 127) / 255 = 64. An alpha of 255 leaves the colour as it was.
    c.a = static_cast<uint8_t>((c.a * alpha + 127) / 255);
    return c;
}

}  // namespace

Drawer::Drawer(Canvas& canvas, FontCache& fonts) : canvas_(canvas), fonts_(fonts) {
    clipStack_.reserve(16);
}

void Drawer::applyClip() {
    // The pointer leads into the stack and is good only until the next push, so a canvas has to
    // copy the rect during the call.
    canvas_.setClip(clipStack_.empty() ? nullptr : &clipStack_.back());
}

void Drawer::text(const DrawList& list, const TextCommand& t, FrameStats& stats) {
    const std::string_view s = list.text(t);
    const TextStyle& st = t.style;
    const TextLayout* layout = t.layout;
    if (!layout) {
        fonts_.layout(s, st, t.rect.w, t.rect.h, scratch_);
        layout = &scratch_;
    }
    if (layout->lines.empty()) return;
    const int size = static_cast<int>(std::lround(layout->fontSize));
    float top = t.rect.y;
    // Text taller than its rect makes the difference negative: 30 high in a rect of 20, Middle
    // starts 5 above the rect and Bottom 10 above it.
    if (st.vAlign == VAlign::Middle) top += (t.rect.h - layout->height) * 0.5f;
    if (st.vAlign == VAlign::Bottom) top += t.rect.h - layout->height;
    const int outline = static_cast<int>(std::lround(st.outline));

    // Shadow under outline under the letters.
    struct Pass {
        int outline;
        Point offset;
        Rgba color;
    };
    Pass passes[3];
    int count = 0;
    // The shadow is drawn with the outline's width, so it matches the outlined shape, and it fades
    // with the text's own alpha.
    if (st.shadow)
        passes[count++] = {outline, st.shadowOffset, withAlpha(st.shadowColor, st.color.a)};
    if (outline > 0) passes[count++] = {outline, {0, 0}, withAlpha(st.outlineColor, st.color.a)};
    passes[count++] = {0, {0, 0}, st.color};

    // A text shows whole: while glyphs of it are still on the worker it waits for a later frame.
    if (fonts_.async()) {
        bool ready = true;
        for (int p = 0; p < count; ++p)
            for (const TextLine& line : layout->lines) {
                const std::string_view text = s.substr(line.begin, line.length);
                for (size_t i = 0; i < text.size();) {  // asks for them all, so they go at once
                    const char32_t cp = json::nextCodePoint(text, i);
                    if (cp == kWordJoiner) continue;
                    // The &= still makes the call after a first miss, where a && would skip it and
                    // leave later glyphs unrequested.
                    ready &= fonts_.glyphIfReady(cp, size, passes[p].outline, st.bold) != nullptr;
                }
            }
        if (!ready) {
            ++stats.textsWaiting;
            return;
        }
    }
    ++stats.texts;
    for (int p = 0; p < count; ++p) {
        const Pass& pass = passes[p];
        float lineTop = top;
        for (const TextLine& line : layout->lines) {
            float x = t.rect.x;
            if (st.hAlign == HAlign::Center) x += (t.rect.w - line.width) * 0.5f;
            if (st.hAlign == HAlign::Right) x += t.rect.w - line.width;
            x = std::round(x + pass.offset.x);
            const float y = std::round(lineTop + pass.offset.y);
            const std::string_view text = s.substr(line.begin, line.length);
            size_t i = 0;
            while (i < text.size()) {
                const char32_t cp = json::nextCodePoint(text, i);
                if (cp == kWordJoiner) continue;
                const Glyph* g = fonts_.glyph(cp, size, pass.outline, st.bold);
                // A glyph without a surface draws nothing but still moves the pen.
                if (g->surface) {
                    canvas_.glyph(*g, x + float(g->offsetX), y + float(g->offsetY), pass.color);
                    // Counted in the last pass alone, so a shadow or an outline does not multiply
                    // the number.
                    if (p == count - 1) ++stats.glyphs;
                }
                x += g->advance;
            }
            lineTop += layout->lineHeight;
        }
    }
}

void Drawer::draw(const DrawList& list, FrameStats& stats) {
    clipStack_.clear();
    for (const DrawList::Command& c : list.commands()) {
        switch (c.kind) {
            case DrawList::Kind::Quad:
                canvas_.quad(list.quads()[c.index]);
                ++stats.quads;
                break;
            case DrawList::Kind::Text:
                text(list, list.texts()[c.index], stats);
                break;
            case DrawList::Kind::ClipPush: {
                Rect r = list.clips()[c.index];
                // A nested clip can only narrow the outer one, and since the stack holds finished
                // intersections, a pop just returns to the entry below.
                if (!clipStack_.empty()) r = r.intersect(clipStack_.back());
                clipStack_.push_back(r);
                applyClip();
                break;
            }
            case DrawList::Kind::ClipPop:
                if (!clipStack_.empty()) clipStack_.pop_back();
                applyClip();
                break;
        }
    }
    // A list that leaves clips pushed must not clip the next one.
    if (!clipStack_.empty()) {
        clipStack_.clear();
        applyClip();
    }
    canvas_.finish();
}

}  // namespace engine::render
