/*
 * Draws quads and glyphs through an SDL renderer, gathering neighbours that share a texture into
 * one geometry batch. Upright quads and copied glyphs go out directly, so any path that draws
 * directly or changes the clip calls flush() first, or the painting order would break. Positions
 * arrive in layout space, get the letterbox offset added here and are scaled by the renderer. A
 * frame runs from clear(), which refits the layout and resets the per-frame counts, through the
 * primitives to finish(), which sends the last batch.
 */
#include "engine/render/SdlCanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.h"

namespace engine::render {

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, TextureCache& textures)
    : renderer_(renderer), textures_(textures) {
    // Room for 1024 quads, at four vertices and six indices each, before the vectors have to grow.
    vertices_.reserve(4096);
    indices_.reserve(6144);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        if (info.flags & SDL_RENDERER_SOFTWARE) glyphMode_ = GlyphMode::Copied;
}

// The renderer must still be alive here: SDL frees a renderer's textures together with it, and
// these calls would then reach freed ones.
SdlCanvas::~SdlCanvas() {
    for (Slot& s : slots_) {
        if (s.normal) SDL_DestroyTexture(s.normal);
        if (s.gray) SDL_DestroyTexture(s.gray);
    }
    for (auto& entry : glyphs_) SDL_DestroyTexture(entry.second);
    for (auto& entry : atlases_)
        for (AtlasPage& page : entry.second) SDL_DestroyTexture(page.texture);
}

void SdlCanvas::setLayoutSize(float w, float h) {
    layoutW_ = w;
    layoutH_ = h;
    refit();
}

void SdlCanvas::refit() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // An output without a size keeps the last fit, since a scale of zero would break the divisions
    // here and in toLayout().
    if (w <= 0 || h <= 0) return;
    scale_ = std::min(float(w) / layoutW_, float(h) / layoutH_);
    // The offset is in layout units because the render scale multiplies it too. A 1000 by 500
    // layout on a 2000 by 1200 output gets scale 2 and offset (0, 50), which leaves bars of 100
    // pixels above and below.
    offset_ = {(float(w) / scale_ - layoutW_) * 0.5f, (float(h) / scale_ - layoutH_) * 0.5f};
    SDL_RenderSetScale(renderer_, scale_, scale_);
}

Point SdlCanvas::toLayout(Point pixel) const {
    // Undoes the render scale and then the offset: with scale 2 and offset (0, 50), pixel (0, 100)
    // is the layout's origin.
    return {pixel.x / scale_ - offset_.x, pixel.y / scale_ - offset_.y};
}

void SdlCanvas::clear(Rgba c) {
    refit();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    batchTexture_ = nullptr;
    counts_.drawCalls = counts_.textureSwitches = 0;
    drawnYet_ = false;
    setClip(nullptr);
}

void SdlCanvas::drawCall(SDL_Texture* tex) {
    ++counts_.drawCalls;
    // A frame's first draw is no switch. That needs its own flag, because a null texture is a real
    // value here, the one of plain fills.
    if (drawnYet_ && tex != lastDrawn_) ++counts_.textureSwitches;
    lastDrawn_ = tex;
    drawnYet_ = true;
}

SDL_Texture* SdlCanvas::makeTexture(SDL_Surface* s) {
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (!t) {
        Log::errorf("render: cannot make a texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

SDL_Texture* SdlCanvas::texture(ImageId id, bool gray) {
    const Image* image = textures_.find(id);
    if (!image) return nullptr;
    // Slots are indexed by id, so the vector grows to the highest id used. The reference below is
    // taken only after the resize, which may move the slots.
    if (slots_.size() <= id) slots_.resize(id + 1);
    Slot& slot = slots_[id];
    if (slot.version != image->version) {
        // The picture was replaced under the same name: drop the stale textures.
        if (slot.normal) SDL_DestroyTexture(slot.normal);
        if (slot.gray) SDL_DestroyTexture(slot.gray);
        slot = Slot{nullptr, nullptr, image->version};
    }
    SDL_Texture*& t = gray ? slot.gray : slot.normal;
    // The plain and the gray texture are made separately, each when first asked for. One that
    // could not be made stays null and is tried again on the next use.
    if (!t) t = makeTexture(gray ? textures_.graySurface(id) : textures_.surface(id));
    return t;
}

void SdlCanvas::flush() {
    if (vertices_.empty()) return;
    // blit() may have left this texture with blending off for an opaque picture, and the batch
    // needs it for its vertex alpha.
    if (batchTexture_) SDL_SetTextureBlendMode(batchTexture_, SDL_BLENDMODE_BLEND);
    drawCall(batchTexture_);
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(),
                       static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

void SdlCanvas::setClip(const Rect* r) {
    // What is batched belongs under the old clip, so it has to go out before the clip changes.
    flush();
    // Nothing draws outside the layout: the letterbox bars stay the clear colour.
    const Rect layout{0, 0, layoutW_, layoutH_};
    clip_ = r ? r->intersect(layout) : layout;
    // A clip that is not finite (a broken layout) hides everything rather than reaching an int
    // conversion it does not fit.
    if (!std::isfinite(clip_.x) || !std::isfinite(clip_.y) || !std::isfinite(clip_.w) ||
        !std::isfinite(clip_.h))
        clip_ = Rect{0, 0, 0, 0};
    const Point o = at({clip_.x, clip_.y});
    // The near edge rounds down and the far edge up, so partly covered units stay visible: x 10.5
    // with width 4 becomes 10 with width 5.
    SDL_Rect c{static_cast<int>(std::floor(o.x)), static_cast<int>(std::floor(o.y)),
               static_cast<int>(std::ceil(o.x + clip_.w) - std::floor(o.x)),
               static_cast<int>(std::ceil(o.y + clip_.h) - std::floor(o.y))};
    // SDL treats an empty clip rect as "no clipping"; an empty clip must hide everything.
    if (clip_.empty() || c.w <= 0 || c.h <= 0) c = SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &c);
}

bool SdlCanvas::blit(const Quad& q, SDL_Texture* tex, Rgba tint) {
    const Point* p = q.p;
    // Corners run round from the top left, so these equalities mean an upright rect. A turned quad
    // returns false and quad() batches it as triangles, as it does a mirrored or empty one.
    if (p[0].y != p[1].y || p[1].x != p[2].x || p[2].y != p[3].y || p[3].x != p[0].x) return false;
    if (p[1].x <= p[0].x || p[3].y <= p[0].y) return false;
    flush();
    const Point o = at(p[0]);
    const SDL_FRect dst{o.x, o.y, p[1].x - p[0].x, p[3].y - p[0].y};
    drawCall(tex);
    if (!tex) {
        SDL_SetRenderDrawColor(renderer_, tint.r, tint.g, tint.b, tint.a);
        SDL_RenderFillRectF(renderer_, &dst);
        return true;
    }
    // A non-null texture means that texture() has just found this image, hence no null check.
    const Image* img = textures_.find(q.image);
    const float w = static_cast<float>(img->width), h = static_cast<float>(img->height);
    float u0 = q.u0, u1 = q.u1, v0 = q.v0, v1 = q.v1;
    int flip = SDL_FLIP_NONE;
    // A source rect cannot run backwards, so reversed texture coordinates are swapped and drawn
    // with a flip.
    if (u1 < u0) std::swap(u0, u1), flip |= SDL_FLIP_HORIZONTAL;
    if (v1 < v0) std::swap(v0, v1), flip |= SDL_FLIP_VERTICAL;
    SDL_Rect src;
    // The 0.01 absorbs float noise, which could otherwise pull in a neighbouring texel: a right
    // edge computed as 64.001 still ends at 64, not 65. The start stays inside the picture and the
    // size is at least one texel.
    src.x = std::clamp(static_cast<int>(std::floor(u0 * w + 0.01f)), 0, img->width - 1);
    src.y = std::clamp(static_cast<int>(std::floor(v0 * h + 0.01f)), 0, img->height - 1);
    src.w = std::max(1, static_cast<int>(std::ceil(u1 * w - 0.01f)) - src.x);
    src.h = std::max(1, static_cast<int>(std::ceil(v1 * h - 0.01f)) - src.y);
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(tex, tint.a);
    SDL_SetTextureBlendMode(
        tex, img->opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    if (flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
    else
        SDL_RenderCopyExF(renderer_, tex, &src, &dst, 0.0, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
    return true;
}

void SdlCanvas::quad(const Quad& q) {
    // Null stands for a quad without a picture and also for a picture whose texture could not be
    // had; both are drawn in plain colour.
    SDL_Texture* tex = q.image ? texture(q.image, q.gray) : nullptr;
    const Rgba tint = q.gray ? desaturate(q.tint) : q.tint;
    if (!q.cornerColors && blit(q, tex, tint)) return;
    if (tex != batchTexture_) {
        // The flush draws with batchTexture_, so it has to come before the new texture is stored.
        flush();
        batchTexture_ = tex;
    }
    const SDL_Color c{tint.r, tint.g, tint.b, tint.a};
    const SDL_FPoint uv[4] = {{q.u0, q.v0}, {q.u1, q.v0}, {q.u1, q.v1}, {q.u0, q.v1}};
    const int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < 4; ++i) {
        const Point o = at(q.p[i]);
        SDL_Color ci = c;
        if (q.cornerColors) {
            // Corner colours take the place of the tint; the two are not multiplied.
            const Rgba v = q.gray ? desaturate(q.corner[i]) : q.corner[i];
            ci = {v.r, v.g, v.b, v.a};
        }
        vertices_.push_back(SDL_Vertex{{o.x, o.y}, ci, uv[i]});
    }
    // Two triangles share the diagonal from corner 0 to corner 2. For the second quad of a batch,
    // base is 4 and the indices are 4, 5, 6, 4, 6, 7.
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
}

SDL_Texture* SdlCanvas::glyphTexture(const Glyph& g) {
    if (auto it = glyphs_.find(g.key); it != glyphs_.end()) return it->second;
    SDL_Texture* tex = makeTexture(g.surface);
    // A failure is stored as null as well, so this glyph is not tried again.
    glyphs_.emplace(g.key, tex);
    return tex;
}

void SdlCanvas::glyphAlone(const Glyph& g, float x, float y, Rgba c) {
    SDL_Texture* tex = glyphTexture(g);
    if (!tex) return;
    flush();
    drawCall(tex);
    const Point o = at({x, y});
    const SDL_FRect dst{o.x, o.y, static_cast<float>(g.surface->w),
                        static_cast<float>(g.surface->h)};
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
}

const SdlCanvas::Placed& SdlCanvas::place(const Glyph& g) {
    if (auto it = placed_.find(g.key); it != placed_.end()) return it->second;
    // The entry is made empty before anything can fail. Each early return below leaves its texture
    // null, and from then on the glyph is drawn alone without another attempt. The returned
    // reference survives later inserts, as an unordered_map does not move its elements.
    Placed& placed = placed_[g.key];
    const int w = g.surface->w, h = g.surface->h;
    // A first page of about eight glyphs to a row (most faces show a few dozen glyphs), each
    // further page twice the one before; none larger than the renderer can hold.
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    int limit = 2048;
    if (info.max_texture_width > 0) limit = std::min(limit, info.max_texture_width);
    if (info.max_texture_height > 0) limit = std::min(limit, info.max_texture_height);
    std::vector<AtlasPage>& pages = atlases_[g.faceKey()];
    int side = 256;
    if (pages.empty())
        while (side < (std::max(w, h) + 1) * 8 && side * 2 <= limit) side *= 2;
    else
        side = pages.back().size * 2;
    side = std::min(side, limit);
    // The 2 is the transparent margin, one texel on each side of the glyph.
    if (w + 2 > side || h + 2 > side) return placed;  // larger than any page: drawn alone

    AtlasPage* page = pages.empty() ? nullptr : &pages.back();
    // Glyphs fill rows from left to right on the last page only. A full row starts a new one below
    // its tallest glyph, and a page without height for that row leads to a new page.
    if (page && page->penX + w + 1 > page->size) {
        page->penX = 1;
        page->penY += page->rowHeight + 1;
        page->rowHeight = 0;
    }
    if (!page || page->penY + h + 1 > page->size || w + 2 > page->size) {
        SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, side, side);
        if (!tex) {
            Log::errorf("render: cannot make a glyph atlas: {}", SDL_GetError());
            return placed;
        }
        // Fully transparent to start with: the gaps between glyphs are what linear sampling
        // reads past a glyph's edge.
        upload_.assign(static_cast<size_t>(side) * side, 0u);
        SDL_UpdateTexture(tex, nullptr, upload_.data(), side * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        pages.push_back(AtlasPage{tex, side});
        ++counts_.atlasPages;
        page = &pages.back();
    }
    const SDL_Rect rect{page->penX, page->penY, w, h};
    // The upload buffer is shared by all placements and now holds tightly packed rows, hence the
    // pitch of w * 4 bytes.
    upload_.resize(static_cast<size_t>(w) * h);
    SDL_ConvertPixels(w, h, g.surface->format->format, g.surface->pixels, g.surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, upload_.data(), w * 4);
    SDL_UpdateTexture(page->texture, &rect, upload_.data(), w * 4);
    page->penX += w + 1;
    page->rowHeight = std::max(page->rowHeight, h);
    // The texture and page size are copied, not a pointer to the page, because the vector of pages
    // may move its elements when it grows.
    placed = Placed{page->texture, rect, static_cast<float>(page->size)};
    return placed;
}

void SdlCanvas::glyph(const Glyph& g, float x, float y, Rgba c) {
    if (!g.surface || g.surface->w <= 0 || g.surface->h <= 0) return;
    const Placed* p = glyphMode_ != GlyphMode::PerGlyph ? &place(g) : nullptr;
    if (!p || !p->texture) {
        glyphAlone(g, x, y, c);
        return;
    }
    if (glyphMode_ == GlyphMode::Copied) {
        // Copied glyphs use the atlas too but go out one by one, so quads already batched must be
        // drawn before them.
        flush();
        drawCall(p->texture);
        const Point o = at({x, y});
        const SDL_FRect dst{o.x, o.y, static_cast<float>(p->rect.w), static_cast<float>(p->rect.h)};
        SDL_SetTextureColorMod(p->texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(p->texture, c.a);
        SDL_RenderCopyF(renderer_, p->texture, &p->rect, &dst);
        return;
    }
    if (p->texture != batchTexture_) {
        flush();
        batchTexture_ = p->texture;
    }
    const Point o = at({x, y});
    const float w = static_cast<float>(p->rect.w), h = static_cast<float>(p->rect.h);
    // Pages differ in size, so coordinates are divided by the size of the glyph's own page: x 64
    // on a page of 256 gives 0.25.
    const float u0 = static_cast<float>(p->rect.x) / p->pageSize;
    const float v0 = static_cast<float>(p->rect.y) / p->pageSize;
    const float u1 = u0 + w / p->pageSize, v1 = v0 + h / p->pageSize;
    const SDL_Color col{c.r, c.g, c.b, c.a};
    const int base = static_cast<int>(vertices_.size());
    vertices_.push_back(SDL_Vertex{{o.x, o.y}, col, {u0, v0}});
    vertices_.push_back(SDL_Vertex{{o.x + w, o.y}, col, {u1, v0}});
    vertices_.push_back(SDL_Vertex{{o.x + w, o.y + h}, col, {u1, v1}});
    vertices_.push_back(SDL_Vertex{{o.x, o.y + h}, col, {u0, v1}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
}

}  // namespace engine::render
