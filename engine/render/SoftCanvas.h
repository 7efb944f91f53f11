// The offscreen canvas: our own rasteriser on a 32-bit ARGB SDL surface. Quads are drawn as the
// parallelogram through their corners 0, 1 and 3 (every rect, turned rect and nine-slice piece
// is one), sampled nearest-texel, tinted and alpha-blended; glyphs use their coverage as alpha.
// Reads the process caches' surfaces directly, so it needs no textures and no video driver.
#pragma once

#include <vector>

#include "engine/render/Drawer.h"
#include "engine/render/TextureCache.h"

namespace engine::render {

class SoftCanvas final : public Canvas {
public:
    SoftCanvas(SDL_Surface* target, TextureCache& textures);

    void setLayoutSize(float w, float h) override;
    void clear(Rgba color) override;
    void quad(const Quad& q) override;
    void glyph(const Glyph& g, float x, float y, Rgba color) override;
    void setClip(const Rect* r) override;
    // Fills what a clear still owes (nothing else is left pending).
    void finish() override;

    // The AVX2 spans where the processor has them (the default); off draws with the plain spans,
    // the same pixels, for comparing the two. wideSpans() says whether the wide ones are in use.
    static void setWideSpans(bool on);
    static bool wideSpans();

private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1) in pixels
    };
    struct Source {
        const uint8_t* pixels = nullptr;  // RGBA bytes
        int pitch = 0, w = 0, h = 0;
        bool opaque = false;
        bool coverage = false;  // white glyph: only alpha counts
    };
    // What a part of a picture holds; nine-slice centres are often one colour or fully opaque,
    // which turns a blended, stretched copy into a fill or a plain copy.
    struct Region {
        ImageId image = 0;
        uint32_t version = 0;
        bool gray = false;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        bool opaque = false;
        bool uniform = false;
        Rgba color;
    };
    const Region& region(const Image& img, SDL_Surface* s, bool gray, float u0, float v0, float u1,
                         float v1);
    // The clear is put off until the first drawing: when that one overwrites every pixel of the
    // layout (an opaque backdrop), only the bars beside it are cleared.
    void settleClear(const Point* cover = nullptr);
    bool coversViewport(const Point corners[4]) const;
    Point toPixels(Point p) const { return {p.x * scale_ + offsetX_, p.y * scale_ + offsetY_}; }
    void draw(const Point corners[4], float u0, float v0, float u1, float v1, const Source* src,
              Rgba tint);
    // Per-pixel colour from the quad's corners: slower, only for the few shaded quads.
    void drawShaded(const Point corners[4], float u0, float v0, float u1, float v1,
                    const Source* src, const Rgba colors[4]);

    SDL_Surface* target_;
    TextureCache& textures_;
    float scale_ = 1.0f, offsetX_ = 0.0f, offsetY_ = 0.0f;
    Box viewport_;
    Box clip_;
    bool clearPending_ = false;
    Rgba clearColor_{};
    std::vector<Region> regions_;  // a few per picture, found once and kept
};

}  // namespace engine::render
