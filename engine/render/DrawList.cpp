/*
 * Records drawing as a flat command sequence whose entries index separate arrays of quads, texts
 * and clip rects, with the bytes of all texts joined in one string. Each add appends its data and
 * a matching command, so array order follows command order, and the two dropping methods depend on
 * that to cut tails. Shapes such as rotated pictures and nine-slices are reduced to plain quads
 * here, before a consumer sees them.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"
#include "engine/render/TextureCache.h"

namespace engine::render {

void DrawList::clear() {
    commands_.clear();
    quads_.clear();
    texts_.clear();
    clips_.clear();
    text_.clear();
    // A push left open in one frame must not let an unmatched pop through in the next.
    clipDepth_ = 0;
}

void DrawList::addQuad(const Quad& quad) {
    commands_.push_back({Kind::Quad, static_cast<uint32_t>(quads_.size())});
    quads_.push_back(quad);
}

// `index` counts quads, not commands. With 5 quads, index 3 drops two and removes the last two
// commands; a command of another kind at the end stops the removal.
void DrawList::dropQuadsFrom(size_t index) {
    if (index >= quads_.size()) return;
    const size_t dropped = quads_.size() - index;
    quads_.resize(index);
    for (size_t i = 0; i < dropped && !commands_.empty() && commands_.back().kind == Kind::Quad;
         ++i)
        commands_.pop_back();
}

// `index` counts commands here. Kept commands slide down in place: `out` never passes `i`, so no
// unread command is overwritten, and quads_ is untouched, so their indexes stay valid.
void DrawList::keepOnlyQuadsFrom(size_t index) {
    if (index >= commands_.size()) return;
    size_t out = index;
    // Starting at the array sizes means that if no text or clip is dropped, nothing is cut below.
    size_t firstText = texts_.size(), firstClip = clips_.size();
    // Net pushes in the dropped range: push, push, pop gives 1, taken off clipDepth_. A pop whose
    // push lies before `index` gives -1, which reopens that clip.
    int openClips = 0;
    for (size_t i = index; i < commands_.size(); ++i) {
        const Command c = commands_[i];
        if (c.kind == Kind::Quad) {
            commands_[out++] = c;
        } else if (c.kind == Kind::Text) {
            firstText = std::min<size_t>(firstText, c.index);
        } else if (c.kind == Kind::ClipPush) {
            firstClip = std::min<size_t>(firstClip, c.index);
            ++openClips;
        } else {
            --openClips;
        }
    }
    commands_.resize(out);
    // Texts and clips are appended in command order, so the dropped ones are the tail.
    if (firstText < texts_.size()) {
        // The string is cut first, while the text entry holding the offset still exists.
        text_.resize(texts_[firstText].textBegin);
        texts_.resize(firstText);
    }
    clips_.resize(firstClip);
    clipDepth_ -= openClips;
}

void DrawList::addRect(const Rect& r, Rgba color, ImageId image, bool gray) {
    Quad q;
    q.p[0] = {r.x, r.y};
    q.p[1] = {r.right(), r.y};
    q.p[2] = {r.right(), r.bottom()};
    q.p[3] = {r.x, r.bottom()};
    q.image = image;
    q.tint = color;
    q.gray = gray;
    addQuad(q);
}

void DrawList::addRotated(Point at, float w, float h, float degrees, Point pivot, ImageId image,
                          Rgba tint, bool gray) {
    const float rad = degrees * 3.14159265358979f / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    // Corners relative to the pivot: a 100 x 50 picture with pivot (0.5, 0.5) has its top-left at
    // (-50, -25), and a 90 degree turn takes that to (25, -50).
    const float left = -pivot.x * w, top = -pivot.y * h;
    const Point local[4] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
    Quad q;
    for (int i = 0; i < 4; ++i) {
        // y points down, so this turns clockwise on screen for positive angles.
        q.p[i] = {at.x + local[i].x * c - local[i].y * s, at.y + local[i].x * s + local[i].y * c};
    }
    q.image = image;
    q.tint = tint;
    q.gray = gray;
    addQuad(q);
}

void DrawList::addNineSlice(const Rect& r, const Image& image, const Borders& borders, Rgba tint,
                            bool gray, float borderScale, bool fillCenter) {
    if (r.empty() || image.width <= 0 || image.height <= 0) return;
    float l = borders.left * borderScale, t = borders.top * borderScale;
    float rt = borders.right * borderScale, b = borders.bottom * borderScale;
    // Only the screen sizes shrink: 60 + 60 in a width of 90 become 45 each. Picture coordinates
    // below use the full borders, so a shrunk corner is squeezed, not cropped.
    fitCorners(l, rt, r.w);
    fitCorners(t, b, r.h);
    const float xs[4] = {r.x, r.x + l, r.right() - rt, r.right()};
    const float ys[4] = {r.y, r.y + t, r.bottom() - b, r.bottom()};
    const float iw = static_cast<float>(image.width), ih = static_cast<float>(image.height);
    float us[4] = {0.0f, borders.left / iw, 1.0f - borders.right / iw, 1.0f};
    float vs[4] = {0.0f, borders.top / ih, 1.0f - borders.bottom / ih, 1.0f};
    // Borders that meet in the picture leave no middle to stretch; stretch the one texel line
    // where they meet, as a quad with no picture area between its corners samples nothing.
    auto keepTexel = [](float* c, float size) {
        // The middle already spans a texel or more. Sizes are at least 1 here, because empty
        // pictures returned earlier.
        if (c[2] - c[1] >= 1.0f / size) return;
        // Kept half a texel from either end, so the widened line stays within 0..1.
        const float mid = std::clamp((c[1] + c[2]) * 0.5f, 0.5f / size, 1.0f - 0.5f / size);
        c[1] = std::max(c[1], mid - 0.5f / size);
        c[2] = std::min(c[2], mid + 0.5f / size);
        // Touching or crossed borders end here: size 10 with borders of 5 has both at 0.5, which
        // become 0.45 and 0.55. The corners share these coordinates and shift by the same half
        // texel.
        if (c[2] <= c[1]) c[1] = mid - 0.5f / size, c[2] = mid + 0.5f / size;
    };
    keepTexel(us, iw);
    keepTexel(vs, ih);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !fillCenter) continue;
            // Zero borders or corners that fill the rect leave empty rows or columns, which emit
            // no quad.
            if (xs[col + 1] - xs[col] <= 0.0f || ys[row + 1] - ys[row] <= 0.0f) continue;
            Quad q;
            q.p[0] = {xs[col], ys[row]};
            q.p[1] = {xs[col + 1], ys[row]};
            q.p[2] = {xs[col + 1], ys[row + 1]};
            q.p[3] = {xs[col], ys[row + 1]};
            q.u0 = us[col];
            q.u1 = us[col + 1];
            q.v0 = vs[row];
            q.v1 = vs[row + 1];
            q.image = image.id;
            q.tint = tint;
            q.gray = gray;
            addQuad(q);
        }
    }
}

void DrawList::addText(std::string_view utf8, const TextStyle& style, const Rect& rect,
                       const TextLayout* layout) {
    TextCommand t;
    // An offset rather than a pointer, since text_ may move as it grows.
    t.textBegin = static_cast<uint32_t>(text_.size());
    t.textLength = static_cast<uint32_t>(utf8.size());
    t.style = style;
    t.rect = rect;
    t.layout = layout;
    text_.append(utf8);
    commands_.push_back({Kind::Text, static_cast<uint32_t>(texts_.size())});
    texts_.push_back(t);
}

void DrawList::pushClip(const Rect& r) {
    ++clipDepth_;
    commands_.push_back({Kind::ClipPush, static_cast<uint32_t>(clips_.size())});
    // Stored as given, not intersected with the outer clips; the consumer has to combine nested
    // rects.
    clips_.push_back(r);
}

void DrawList::popClip() {
    if (clipDepth_ == 0) {
        // An unmatched pop would cancel a clip someone else pushed.
        Log::error("DrawList: clip pop without a push");
        return;
    }
    --clipDepth_;
    // The index is unused for a pop. The rect stays in clips_, because its push command still
    // refers to it.
    commands_.push_back({Kind::ClipPop, 0});
}

}  // namespace engine::render
