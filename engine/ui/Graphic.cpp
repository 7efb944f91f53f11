// Sections: Graphic, Image, Text.

#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Text.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {
// Turns UI objects into the quads and text entries of a render::DrawList, in world coordinates.
// Graphic supplies what its subclasses share: the final colour, the gradient, the pointer test and
// the pass through mesh modifiers. Image::draw runs drawMesh, which picks a sliced, filled or
// plain layout, and the pieces all reach the list through emit. With a modifier on, the quads
// added by that draw are read back from the end of the list, changed and rewritten, so nothing
// else may be appended in between. Text::draw scales a copy of its style and adds the string.
uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
}
}  // namespace

// Corners go around the rect from (x, y) along the width first. applyMeshModifiers relies on this
// order when it splits a quad into the triangles 0-1-2 and 0-2-3. Each corner is transformed on
// its own, so a rotated object gives a rotated quad.
render::Quad worldQuad(const Transform& t, const Rect& r) {
    render::Quad q;
    const Vec3 c[4] = {t.localToWorld({r.x, r.y, 0}), t.localToWorld({r.x + r.w, r.y, 0}),
                       t.localToWorld({r.x + r.w, r.y + r.h, 0}),
                       t.localToWorld({r.x, r.y + r.h, 0})};
    for (int i = 0; i < 4; ++i) q.p[i] = {c[i].x, c[i].y};
    return q;
}

// The factor is applied before toByte clamps, so an alpha of 1.5 under a factor of 0.5 gives 0.75,
// which is byte 191.
render::Rgba toRgba(Color c, float alphaFactor) {
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a * alphaFactor)};
}

// ---- Graphic ------------------------------------------------------------------------------------

RectTransform& Graphic::rectTransform() const {
    return ensureRect(gameObject());
}

// The alpha is not clamped here; a result above 1 is cut when it becomes a byte, and Text::draw
// clamps it for its own fade.
Color Graphic::drawColor(float groupAlpha) const {
    Color c = color_ * tint_;
    c.a *= groupAlpha;
    return c;
}

void Graphic::setVerticalGradient(render::Rgba top, render::Rgba bottom) {
    gradient_ = true;
    gradTop_ = top;
    gradBottom_ = bottom;
}

render::Rgba Graphic::gradientAt(float f, float alphaFactor) const {
    f = clamp01(f);
    // The difference is taken in float, so a channel may fall as well as rise: from 200 to 100 at
    // f = 0.25 gives 175.
    const auto mix = [f](uint8_t a, uint8_t b) {
        return static_cast<uint8_t>(
            std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * f));
    };
    render::Rgba c{mix(gradTop_.r, gradBottom_.r), mix(gradTop_.g, gradBottom_.g),
                   mix(gradTop_.b, gradBottom_.b), mix(gradTop_.a, gradBottom_.a)};
    // The fade multiplies the blended alpha, so a gradient with translucent ends keeps its shape
    // under a fading group.
    c.a = static_cast<uint8_t>(std::lround(c.a * clamp01(alphaFactor)));
    return c;
}

void Graphic::draw(DrawContext&) {}

namespace {
// A modifier need not be a Behaviour; one that is not has no enabled switch and counts as on. The
// cast goes sideways between two bases of the same component, which is why it is dynamic.
bool modifierOn(IMeshModifier* m) {
    auto* b = dynamic_cast<Behaviour*>(m);
    return !b || b->enabled();
}
}  // namespace

// Asks for a single component first, so an object without modifiers is done after one lookup. The
// whole list is needed only when the first one found is disabled, since a later one may still be
// on.
bool Graphic::hasMeshModifier() const {
    IMeshModifier* m = gameObject().getComponent<IMeshModifier>();
    if (!m) return false;
    if (modifierOn(m)) return true;
    for (IMeshModifier* other : gameObject().getComponents<IMeshModifier>())
        if (modifierOn(other)) return true;
    return false;
}

void Graphic::applyMeshModifiers(DrawContext& ctx, size_t firstQuad, float groupAlpha) {
    render::DrawList& list = ctx.list;
    // The min keeps the unsigned subtraction from wrapping when firstQuad lies past the end. With
    // 12 quads in the list and firstQuad at 9, count is 3.
    const size_t count = list.quads().size() - std::min(firstQuad, list.quads().size());
    if (count == 0) return;
    // Two triangles per quad that share the diagonal from corner 0 to corner 2, so three quads
    // make 18 vertices.
    static constexpr int kCorner[6] = {0, 1, 2, 0, 2, 3};
    mesh_.clear();
    for (size_t k = 0; k < count; ++k) {
        const render::Quad& q = list.quads()[firstQuad + k];
        // A quad without corner colours gives its single tint to all six vertices, so modifiers
        // find a colour on each vertex either way.
        for (int c : kCorner) mesh_.push_back({q.p[c], q.cornerColors ? q.corner[c] : q.tint});
    }
    // Modifiers run one after another on the same vertices, each seeing what the one before it
    // left.
    for (IMeshModifier* m : gameObject().getComponents<IMeshModifier>())
        if (modifierOn(m)) m->modifyMesh(mesh_);

    // Six vertices make one quad again, and no more quads are written back than went in. If three
    // quads went in and 14 vertices come back, two quads are kept and the two spare vertices are
    // ignored.
    const size_t kept = std::min(count, mesh_.size() / 6);
    list.dropQuadsFrom(firstQuad + kept);
    // The quads were drawn with the group alpha at 1, so this is the one place where the group's
    // fade reaches them.
    const auto fade = [groupAlpha](render::Rgba c) {
        c.a = static_cast<uint8_t>(std::lround(c.a * clamp01(groupAlpha)));
        return c;
    };
    for (size_t k = 0; k < kept; ++k) {
        // Positions and colours alone are replaced. The picture, its texture coordinates and the
        // gray flag stay those of the k-th quad drawn, so a modifier that removes or reorders
        // vertices does not move them along.
        render::Quad& q = list.quad(firstQuad + k);
        const UIVertex* v = &mesh_[k * 6];
        // Corner 3 is the last vertex of the second triangle.
        const UIVertex* corners[4] = {&v[0], &v[1], &v[2], &v[5]};
        for (int c = 0; c < 4; ++c) q.p[c] = corners[c]->position;
        q.setCornerColors(fade(corners[0]->color), fade(corners[1]->color), fade(corners[2]->color),
                          fade(corners[3]->color));
    }
}

// The full rect catches the pointer, whatever is drawn in it; a subclass can override this for
// another shape.
bool Graphic::raycastHit(Point local, Vec3 lossyScale) const {
    return rectTransform().containsLocalPoint(local, lossyScale);
}

// ---- Image --------------------------------------------------------------------------------------

void Image::setSprite(std::string path) {
    // Setting the same path again keeps the loaded pictures, so callers may do it every frame.
    if (path == sprite_) return;
    sprite_ = std::move(path);
    // Both cached pointers belong to the old path. Clearing sized_ also makes pictureAt ask again
    // when the new picture needs the same size as the old one.
    picture_ = nullptr;
    sized_ = nullptr;
}

// Chooses the picture for the size on screen. Only names ending in .svg are made again at other
// sizes; others, and placeholders, are returned as they are. It remembers the size of the last
// call, so it is meant to run once per draw.
const render::Image* Image::pictureAt(const Rect& r) {
    const render::Image* native = picture();
    if (!native || native->placeholder || !sprite_.ends_with(".svg")) return native;
    // Pictures are made at most this many pixels a side, however far a scale stretches them.
    constexpr int kMaxSide = 8192;
    // Rounds up to a multiple of 16, and to 16 at least: 100.2 becomes 101 and then 112. A rect
    // that grows slowly thus asks for a new picture every 16 pixels and not at each one.
    const auto step = [](float v) {
        return std::max(16, (clampToInt(std::ceil(v), 0, kMaxSide) + 15) / 16 * 16);
    };
    // The size it covers in output pixels: the rect through the scales above it and the
    // output's pixels per layout unit (half of them in a 540 x 960 window, more on a big one).
    auto& cache = render::TextureCache::instance();
    const Vec3 world = transform().lossyScale();
    const float px = cache.pixelScale();
    const float pw = r.w * std::abs(world.x) * px, ph = r.h * std::abs(world.y) * px;
    // A rect that kept its size since the last frame gets a picture of exactly its size, which
    // the rasteriser copies texel for texel; one that is changing size uses the steps.
    const int exactW = clampToInt(std::ceil(pw - 1e-3f), 1, kMaxSide);
    const int exactH = clampToInt(std::ceil(ph - 1e-3f), 1, kMaxSide);
    const bool steady = exactW == lastW_ && exactH == lastH_;
    lastW_ = exactW;
    lastH_ = exactH;
    const int w = steady ? exactW : step(pw), h = steady ? exactH : step(ph);
    if (w == native->width && h == native->height) return native;
    if (!sized_ || w != sizedW_ || h != sizedH_) {
        // Until the worker has it, the picture drawn so far stays.
        const render::Image* ready = cache.imageAsync(sprite_, w, h);
        // The wanted size is recorded only once its picture is there, so the request is repeated
        // on each draw until then.
        if (!ready) return sized_ ? sized_ : native;
        sized_ = ready;
        sizedW_ = w;
        sizedH_ = h;
    }
    return sized_;
}

// The lookup is kept in a mutable field so that const callers can share it. A null answer is not
// remembered, and the next call asks the cache again.
const render::Image* Image::picture() const {
    if (sprite_.empty()) return nullptr;
    if (!picture_) picture_ = render::TextureCache::instance().image(sprite_);
    return picture_;
}

void Image::setNativeSize() {
    if (const render::Image* img = picture())
        rectTransform().setSize(static_cast<float>(img->width), static_cast<float>(img->height));
}

// Adds one piece of the picture, a rect in local space with its share of the texture. Empty pieces
// are skipped, so callers may pass slices or fills of zero size without checking.
void Image::emit(DrawContext& ctx, const Rect& r, float u0, float v0, float u1, float v1,
                 render::ImageId id, render::Rgba tint) {
    if (r.w <= 0 || r.h <= 0) return;
    if (hasGradient() && !inGradient_) {
        // Drawn as thin bands of one colour each.
        constexpr int kBands = 8;
        // The colour follows a band's place in the whole rect, not in the piece, so the slices of
        // a nine-slice or a partial fill continue one gradient. For a full piece 80 high, the
        // first band spans 0 to 10 and is coloured at 5 / 80 = 0.0625.
        const Rect full = rectTransform().rect();
        const float alpha = ctx.alpha * color().a;
        // emit calls itself for each band. Without this flag each band would be split into bands
        // again without end.
        inGradient_ = true;
        for (int k = 0; k < kBands; ++k) {
            const float y0 = r.y + r.h * k / kBands, y1 = r.y + r.h * (k + 1) / kBands;
            const float mid = full.h > 0 ? ((y0 + y1) * 0.5f - full.y) / full.h : 0.0f;
            // The texture range is cut in the same eighths as the rect, so the picture is not
            // distorted. The band's gradient colour takes the place of the tint passed in.
            emit(ctx, {r.x, y0, r.w, y1 - y0}, u0, v0 + (v1 - v0) * k / kBands, u1,
                 v0 + (v1 - v0) * (k + 1) / kBands, id, gradientAt(mid, alpha));
        }
        inGradient_ = false;
        return;
    }
    render::Quad q = worldQuad(transform(), r);
    q.u0 = u0;
    q.v0 = v0;
    q.u1 = u1;
    q.v1 = v1;
    q.image = id;
    q.tint = tint;
    q.gray = gray();
    ctx.list.addQuad(q);
}

void Image::draw(DrawContext& ctx) {
    if (drawColor(ctx.alpha).a <= 0.0f) return;
    if (hasMeshModifier()) {
        // Modifiers see the graphic's own colours; the groups' fade comes after them.
        const size_t first = ctx.list.quads().size();
        const float groupAlpha = ctx.alpha;
        ctx.alpha = 1.0f;
        drawMesh(ctx);
        // The context is shared with the graphics drawn after this one, so its alpha has to be put
        // back.
        ctx.alpha = groupAlpha;
        applyMeshModifiers(ctx, first, groupAlpha);
        return;
    }
    drawMesh(ctx);
}

// The alpha test is repeated because in the modifier path ctx.alpha is 1 here and the colour is
// computed anew.
void Image::drawMesh(DrawContext& ctx) {
    const Color c = drawColor(ctx.alpha);
    if (c.a <= 0.0f) return;
    const render::Rgba tint = toRgba(c);
    const render::Image* img = nullptr;
    if (!sprite_.empty()) {
        // With the worker on, a picture not decoded yet is simply not drawn this frame.
        if (!picture_ && render::TextureCache::instance().async())
            picture_ = render::TextureCache::instance().imageAsync(sprite_, 0, 0);
        // Without the worker, picture() loads on the spot. With it, a null result ends the draw
        // below, and the next draw asks again.
        img =
            picture_ ? picture_ : (render::TextureCache::instance().async() ? nullptr : picture());
        if (!img) return;
    }
    // A placeholder falls through to the other layouts, because the borders are measured on the
    // real picture.
    if (type_ == Type::Sliced && img && !img->placeholder) {
        drawSliced(ctx, *img, tint);  // borders are in the picture's own pixels
        return;
    }
    Rect r = rectTransform().rect();
    if (type_ == Type::Filled) {
        drawFilled(ctx, img ? pictureAt(r) : nullptr, tint);
        return;
    }
    // Shrinks the longer side and centres the result. A 200 x 100 picture in a 300 x 100 rect has
    // aspect 2 against 3, so it becomes 200 wide and moves 50 to the right. The size checks guard
    // the divisions.
    if (preserveAspect_ && img && img->width > 0 && img->height > 0 && r.w > 0 && r.h > 0) {
        const float aspect = static_cast<float>(img->width) / static_cast<float>(img->height);
        if (r.w / r.h > aspect) {
            const float w = r.h * aspect;
            r.x += (r.w - w) * 0.5f;
            r.w = w;
        } else {
            const float h = r.w / aspect;
            r.y += (r.h - h) * 0.5f;
            r.h = h;
        }
    }
    // Comes after the aspect fit, so a vector picture is made for the area it really covers.
    if (img) img = pictureAt(r);
    emit(ctx, r, 0, 0, 1, 1, img ? img->id : 0, tint);
}

void Image::drawSliced(DrawContext& ctx, const render::Image& img, render::Rgba tint) {
    const Rect r = rectTransform().rect();
    const float iw = static_cast<float>(std::max(1, img.width));
    const float ih = static_cast<float>(std::max(1, img.height));
    float l = border_.left, rt = border_.right, tp = border_.top, bt = border_.bottom;
    // The fitted copies shape the rect only; the texture coordinates below use the unchanged
    // borders. A left border of 10 in a picture 40 wide ends at u = 0.25 whatever l has become, so
    // a corner is scaled and not cropped.
    render::fitCorners(l, rt, r.w);
    render::fitCorners(tp, bt, r.h);
    const float xs[4] = {r.x, r.x + l, r.x + r.w - rt, r.x + r.w};
    const float ys[4] = {r.y, r.y + tp, r.y + r.h - bt, r.y + r.h};
    const float us[4] = {0, border_.left / iw, 1 - border_.right / iw, 1};
    const float vs[4] = {0, border_.top / ih, 1 - border_.bottom / ih, 1};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            emit(ctx, {xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]}, us[col],
                 vs[row], us[col + 1], vs[row + 1], img.id, tint);
}

// Cuts the picture instead of squeezing it: rect and texture range shrink by the same share. It
// works on the full rect, so preserveAspect has no effect on a filled image.
void Image::drawFilled(DrawContext& ctx, const render::Image* img, render::Rgba tint) {
    const Rect r = rectTransform().rect();
    const render::ImageId id = img ? img->id : 0;
    const float a = fillAmount_;
    if (a <= 0) return;
    switch (fillMethod_) {
        case FillMethod::Horizontal:
            // For a rect 200 wide and an amount of 0.25, origin 0 covers the first 50 units with u
            // from 0 to 0.25; other origins start at 150 with u from 0.75 to 1.
            if (fillOrigin_ == 0)
                emit(ctx, {r.x, r.y, r.w * a, r.h}, 0, 0, a, 1, id, tint);
            else
                emit(ctx, {r.x + r.w * (1 - a), r.y, r.w * a, r.h}, 1 - a, 0, 1, 1, id, tint);
            break;
        case FillMethod::Vertical:
            // Origin 0 keeps the bottom edge fixed. Local y grows downwards, so the top edge is
            // the one that moves.
            if (fillOrigin_ == 0)
                emit(ctx, {r.x, r.y + r.h * (1 - a), r.w, r.h * a}, 0, 1 - a, 1, 1, id, tint);
            else
                emit(ctx, {r.x, r.y, r.w, r.h * a}, 0, 0, 1, a, id, tint);
            break;
        case FillMethod::Radial: {
            // Quarters clockwise from twelve o'clock; the quarter in progress grows outwards
            // from the centre line, which reads as a sweep at the sizes bars and timers use.
            const float hw = r.w * 0.5f, hh = r.h * 0.5f, cx = r.x + hw, cy = r.y + hh;
            // An amount of 0.6 gives q = 2.4: two full quarters, a third at 0.4 and no fourth.
            // fillOrigin_ is not read here.
            const float q = a * 4.0f;
            for (int i = 0; i < 4; ++i) {
                const float f = std::clamp(q - static_cast<float>(i), 0.0f, 1.0f);
                // Leaves the loop, since the quarters after an empty one are empty too.
                if (f <= 0) break;
                switch (i) {
                    case 0:
                        emit(ctx, {cx, r.y, hw * f, hh}, 0.5f, 0, 0.5f + 0.5f * f, 0.5f, id, tint);
                        break;
                    case 1:
                        emit(ctx, {cx, cy, hw, hh * f}, 0.5f, 0.5f, 1, 0.5f + 0.5f * f, id, tint);
                        break;
                    case 2:
                        emit(ctx, {cx - hw * f, cy, hw * f, hh}, 0.5f - 0.5f * f, 0.5f, 0.5f, 1, id,
                             tint);
                        break;
                    case 3:
                        emit(ctx, {r.x, cy - hh * f, hw, hh * f}, 0, 0.5f - 0.5f * f, 0.5f, 0.5f,
                             id, tint);
                        break;
                }
            }
            break;
        }
    }
}

// ---- Text ---------------------------------------------------------------------------------------

Text::Text() {
    style_.color = render::kWhite;
}

// Relies on Alignment counting row by row, three horizontal places to a row: value 5 gives column
// 2 and row 1. alignment() puts them together again as 1 * 3 + 2.
void Text::setAlignment(Alignment a) {
    const int i = static_cast<int>(a);
    style_.hAlign = static_cast<render::HAlign>(i % 3);
    style_.vAlign = static_cast<render::VAlign>(i / 3);
}

Alignment Text::alignment() const {
    return static_cast<Alignment>(static_cast<int>(style_.vAlign) * 3 +
                                  static_cast<int>(style_.hAlign));
}

void Text::setOutline(Color c, float width) {
    style_.outline = width;
    style_.outlineColor = toRgba(c);
}

void Text::setShadow(Color c, Point offset) {
    style_.shadow = true;
    style_.shadowColor = toRgba(c);
    style_.shadowOffset = offset;
}

// Measured in the rect's own units, without the object's scale. Only a wrapping text is bound to
// the rect's width.
Point Text::preferredSize() const {
    render::TextLayout layout;
    render::FontCache::instance().layout(text_, style_, style_.wrap ? rectTransform().rect().w : 0,
                                         0, layout);
    return {layout.width, layout.height};
}

void Text::draw(DrawContext& ctx) {
    if (text_.empty()) return;
    const Color c = drawColor(ctx.alpha);
    if (c.a <= 0.0f) return;
    // Works on a copy, because scaling or greying the stored style would add up from draw to draw.
    render::TextStyle s = style_;
    const float scale = std::fabs(transform().lossyScale().y);
    if (scale <= 0.0f) return;
    s.color = toRgba(c);
    if (gray()) {
        // A greyed text (a disabled button's caption) loses its colours with its picture.
        const auto grey = [](render::Rgba& x) {
            // The weights add up to 1, so white stays 255, and the added 0.5 rounds to the nearest
            // byte. Pure red becomes 76.
            const auto l = static_cast<uint8_t>(0.299f * x.r + 0.587f * x.g + 0.114f * x.b + 0.5f);
            x.r = x.g = x.b = l;
        };
        grey(s.color);
        grey(s.outlineColor);
        grey(s.shadowColor);
    }
    // Outline and shadow fade with the text (a colour set in code may carry alpha over 1).
    const float fade = std::clamp(c.a, 0.0f, 1.0f);
    s.outlineColor.a = static_cast<uint8_t>(s.outlineColor.a * fade);
    s.shadowColor.a = static_cast<uint8_t>(s.shadowColor.a * fade);
    // The text is laid out in world bounds, so each length in the style has to be brought to world
    // size. The vertical scale alone is used, and letters are not stretched by an uneven one.
    s.size *= scale;
    s.minSize *= scale;
    s.maxSize *= scale;
    s.outline *= scale;
    s.shadowOffset = {s.shadowOffset.x * scale, s.shadowOffset.y * scale};
    ctx.list.addText(text_, s, rectTransform().worldBounds());
}

}  // namespace engine::ui
