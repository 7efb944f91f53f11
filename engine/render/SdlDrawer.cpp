/*
 * Replays a DrawList on an SDL renderer as textured triangles. begin() clears the target, then
 * draw() walks the commands in order; quads and text glyphs add vertices to one queue that belongs
 * to batchTexture_. The queue is sent when the texture or the clip changes and at the end of the
 * list, which keeps the drawing order. Positions are passed on in layout units, because
 * setLayoutSize() leaves scaling and centring to SDL's logical size. Textures are cached per image
 * and per glyph until the destructor, so the renderer must outlive this object.
 */
#include "engine/render/SdlDrawer.h"

#include <cmath>

#include "engine/log/Log.h"

namespace engine::render {

namespace {

SDL_Color color(Rgba c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

Rgba withAlpha(Rgba c, uint8_t alpha) {
    // Rounded product of two alphas: 128 and 128 give (16384 + 127) / 255 = 64, and an alpha of
    // 255 leaves the colour unchanged.
    c.a = static_cast<uint8_t>((c.a * alpha + 127) / 255);
    return c;
}

// SDL's software triangles sample texel floor(u * (size - 1)); stretch the coordinates so they
// pick floor(u * size) like the hardware path does, or pictures drawn 1:1 lose a column.
void texelFix(float& a, float& b, int size) {
    // A single texel needs no correction, and size - 1 would divide by zero.
    if (size <= 1) return;
    // For size 4 the factor is 4/3: 0.625, inside texel 2, becomes 0.833 and 0.833 * 3 = 2.5 picks
    // texel 2, where 0.625 * 3 = 1.875 would pick texel 1.
    const float k = float(size) / float(size - 1);
    a = std::min(a * k, 1.0f);
    b = std::min(b * k, 1.0f);
}

}  // namespace

SdlDrawer::SdlDrawer(SDL_Renderer* renderer, TextureCache& textures, FontCache& fonts,
                     bool smooth)
    : renderer_(renderer), textures_(textures), fonts_(fonts), smooth_(smooth) {
    // 1024 quads fit before the vectors grow; flush() keeps the capacity.
    vertices_.reserve(4096);
    indices_.reserve(6144);
    clipStack_.reserve(16);
}

SdlDrawer::~SdlDrawer() {
    for (Slot& s : slots_) {
        if (s.normal) SDL_DestroyTexture(s.normal);
        if (s.gray) SDL_DestroyTexture(s.gray);
    }
    for (auto& entry : glyphs_) SDL_DestroyTexture(entry.second);
}

void SdlDrawer::setLayoutSize(float w, float h) {
    layoutW_ = w;
    layoutH_ = h;
    // SDL takes whole numbers here, so a fractional layout size is rounded to the nearest one.
    SDL_RenderSetLogicalSize(renderer_, static_cast<int>(std::lround(w)),
                             static_cast<int>(std::lround(h)));
}

// Leaves the renderer's blend mode at none; draw() turns blending on again for itself.
void SdlDrawer::begin(Rgba clear) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(renderer_);
}

SDL_Texture* SdlDrawer::makeTexture(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (!t) {
        Log::errorf("render: cannot make a texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Without smoothing, texels are picked by nearest sampling, the case texelFix() is for.
    SDL_SetTextureScaleMode(t, smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    return t;
}

SDL_Texture* SdlDrawer::texture(ImageId id, bool gray) {
    const Image* image = textures_.find(id);
    if (!image) return nullptr;
    if (slots_.size() <= id) slots_.resize(id + 1);
    Slot& slot = slots_[id];
    if (slot.version != image->version) {
        // The picture was replaced under the same name: drop the stale textures.
        if (slot.normal) SDL_DestroyTexture(slot.normal);
        if (slot.gray) SDL_DestroyTexture(slot.gray);
        // Both variants go together, so a gray copy cannot outlive the picture it was made from.
        slot = Slot{nullptr, nullptr, image->version};
    }
    SDL_Texture*& t = gray ? slot.gray : slot.normal;
    if (!t) t = makeTexture(gray ? textures_.graySurface(id) : textures_.surface(id));
    return t;
}

SDL_Texture* SdlDrawer::glyphTexture(const Glyph& g) {
    // Glyphs without a surface, such as blanks, return before the cache and take no entry in it.
    if (!g.surface) return nullptr;
    if (auto it = glyphs_.find(g.key); it != glyphs_.end()) return it->second;
    SDL_Texture* t = makeTexture(g.surface);
    // Failures are stored as null, so one bad glyph does not log an error each time it is drawn.
    glyphs_.emplace(g.key, t);
    return t;
}

void SdlDrawer::flush() {
    // An empty queue costs nothing, so callers flush without checking first.
    if (vertices_.empty()) return;
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(),
                       static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void SdlDrawer::applyClip() {
    // What is queued was issued under the previous clip, so it has to be drawn before SDL gets the
    // new one.
    flush();
    if (clipStack_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& r = clipStack_.back();
    // Rounded outward to whole units: 10.4 to 20.2 becomes 10 to 21, a width of 11.
    SDL_Rect c{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
               static_cast<int>(std::ceil(r.right()) - std::floor(r.x)),
               static_cast<int>(std::ceil(r.bottom()) - std::floor(r.y))};
    // SDL treats an empty clip rect as "no clipping"; an empty clip must hide everything.
    if (c.w <= 0 || c.h <= 0) c = SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &c);
}

void SdlDrawer::quad(const Quad& q, FrameStats& stats) {
    SDL_Texture* tex = q.image ? texture(q.image, q.gray) : nullptr;
    // The queue can hold one texture at a time; null, for plain colour, counts as one of them.
    if (tex != batchTexture_) {
        flush();
        batchTexture_ = tex;
    }
    const Rgba tint = q.gray ? desaturate(q.tint) : q.tint;
    const SDL_Color c = color(tint);
    float u0 = q.u0, v0 = q.v0, u1 = q.u1, v1 = q.v1;
    if (tex && !smooth_) {
        // The lookup cannot fail here, since tex came from the same image.
        const Image* img = textures_.find(q.image);
        texelFix(u0, u1, img->width);
        texelFix(v0, v1, img->height);
    }
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < 4; ++i) vertices_.push_back(SDL_Vertex{{q.p[i].x, q.p[i].y}, c, uv[i]});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
    ++stats.quads;
}

void SdlDrawer::glyphQuad(SDL_Texture* tex, float x, float y, int w, int h, Rgba c) {
    if (tex != batchTexture_) {
        flush();
        batchTexture_ = tex;
    }
    const SDL_Color sc = color(c);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (!smooth_) {
        texelFix(u0, u1, w);
        texelFix(v0, v1, h);
    }
    const int base = static_cast<int>(vertices_.size());
    vertices_.push_back(SDL_Vertex{{x, y}, sc, {u0, v0}});
    vertices_.push_back(SDL_Vertex{{x + fw, y}, sc, {u1, v0}});
    vertices_.push_back(SDL_Vertex{{x + fw, y + fh}, sc, {u1, v1}});
    vertices_.push_back(SDL_Vertex{{x, y + fh}, sc, {u0, v1}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
}

void SdlDrawer::text(const DrawList& list, const TextCommand& t, FrameStats& stats) {
    const std::string_view s = list.text(t);
    const TextStyle& st = t.style;
    const TextLayout* layout = t.layout;
    if (!layout) {
        // Without a ready layout the lines are computed into scratch_, which the next such text
        // overwrites.
        fonts_.layout(s, st, t.rect.w, t.rect.h, scratch_);
        layout = &scratch_;
    }
    if (layout->lines.empty()) return;
    ++stats.texts;
    const int size = static_cast<int>(std::lround(layout->fontSize));
    float top = t.rect.y;
    // With a rect 40 high and text 24 high, middle adds 8 and bottom adds 16. Text taller than its
    // rect gets a negative shift and starts above it.
    if (st.vAlign == VAlign::Middle) top += (t.rect.h - layout->height) * 0.5f;
    if (st.vAlign == VAlign::Bottom) top += t.rect.h - layout->height;
    const int outline = static_cast<int>(std::lround(st.outline));

    // One complete drawing of the text in one colour; the passes are stacked from back to front.
    struct Pass {
        int outline;
        Point offset;
        Rgba color;
    };
    Pass passes[3];
    int count = 0;
    // The shadow uses the outlined glyphs, so it has the shape of the outlined text. Shadow and
    // outline both take on the text's alpha and fade along with it.
    if (st.shadow) passes[count++] = {outline, st.shadowOffset, withAlpha(st.shadowColor, st.color.a)};
    if (outline > 0) passes[count++] = {outline, {0, 0}, withAlpha(st.outlineColor, st.color.a)};
    passes[count++] = {0, {0, 0}, st.color};

    // Passes are the outer loop so that every outline lies below every fill; going letter by
    // letter, an outline would cover part of the letter before it.
    for (int p = 0; p < count; ++p) {
        const Pass& pass = passes[p];
        float lineTop = top;
        for (const TextLine& line : layout->lines) {
            float x = t.rect.x;
            if (st.hAlign == HAlign::Center) x += (t.rect.w - line.width) * 0.5f;
            if (st.hAlign == HAlign::Right) x += t.rect.w - line.width;
            // Each line starts on a whole layout unit, after alignment and shadow offset have been
            // added.
            x = std::round(x + pass.offset.x);
            const float y = std::round(lineTop + pass.offset.y);
            const std::string_view text = s.substr(line.begin, line.length);
            size_t i = 0;
            while (i < text.size()) {
                // Moves i past the character it decodes, which is what ends this loop.
                const char32_t cp = nextCodePoint(text, i);
                const Glyph* g = fonts_.glyph(cp, size, pass.outline, st.bold);
                if (SDL_Texture* tex = glyphTexture(*g)) {
                    glyphQuad(tex, x + float(g->offsetX), y + float(g->offsetY), g->surface->w,
                              g->surface->h, pass.color);
                    // Counted in the last pass alone, so shadow and outline do not inflate the
                    // number.
                    if (p == count - 1) ++stats.glyphs;
                }
                // The pen moves even when nothing was drawn, which is how spaces take up room.
                x += g->advance;
            }
            lineTop += layout->lineHeight;
        }
    }
}

void SdlDrawer::draw(const DrawList& list, FrameStats& stats) {
    // Triangles without a texture blend by the renderer's own mode, which begin() leaves at none.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    clipStack_.clear();
    batchTexture_ = nullptr;
    for (const DrawList::Command& c : list.commands()) {
        switch (c.kind) {
            case DrawList::Kind::Quad:
                quad(list.quads()[c.index], stats);
                break;
            case DrawList::Kind::Text:
                text(list, list.texts()[c.index], stats);
                break;
            case DrawList::Kind::ClipPush: {
                Rect r = list.clips()[c.index];
                // The stack holds clips already cut by their parents, so a nested clip cannot show
                // more than the one around it and a pop simply restores the entry below.
                if (!clipStack_.empty()) r = r.intersect(clipStack_.back());
                clipStack_.push_back(r);
                applyClip();
                break;
            }
            case DrawList::Kind::ClipPop:
                // A pop without a push is ignored and leaves drawing unclipped.
                if (!clipStack_.empty()) clipStack_.pop_back();
                applyClip();
                break;
        }
    }
    flush();
    // Clips the list left open must not carry over to whatever the renderer draws next.
    if (!clipStack_.empty()) {
        clipStack_.clear();
        applyClip();
    }
}

}  // namespace engine::render
