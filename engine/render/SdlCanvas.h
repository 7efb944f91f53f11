// The window's canvas: an SDL renderer (hardware where there is one). Upright rects go through
// the renderer's copy and fill calls, turned quads through SDL_RenderGeometry. Textures are made
// from the process caches on first use and kept, so a steady frame creates nothing.
//
// Glyphs go into one atlas per face and size (pages of one texture each, a transparent texel
// between glyphs so linear sampling never reaches a neighbour) and join the geometry batch, so
// a run of text is one draw call instead of one texture switch per glyph.
//
// The layout is fitted to the output by a render scale and an offset we apply ourselves, not by
// SDL's logical size: that one also rewrites mouse and touch events behind our back, and then the
// backend could not tell converted coordinates from raw ones.
#pragma once

#include <SDL.h>

#include <unordered_map>
#include <vector>

#include "engine/render/Drawer.h"
#include "engine/render/TextureCache.h"

namespace engine::render {

class SdlCanvas final : public Canvas {
public:
    SdlCanvas(SDL_Renderer* renderer, TextureCache& textures);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    void setLayoutSize(float w, float h) override;
    void clear(Rgba color) override;
    void quad(const Quad& q) override;
    void glyph(const Glyph& g, float x, float y, Rgba color) override;
    void setClip(const Rect* r) override;
    void finish() override { flush(); }

    // How glyphs reach the renderer. Batched suits a GPU, Copied SDL's software rasteriser
    // (which copies rects faster than it fills triangles); each renderer gets its own by
    // default. PerGlyph, a texture per glyph, is the way before the atlas, for comparisons.
    enum class GlyphMode : uint8_t { Batched, Copied, PerGlyph };
    void setGlyphMode(GlyphMode mode) { glyphMode_ = mode; }
    GlyphMode glyphMode() const { return glyphMode_; }
    // Draw calls and changes of texture between them since the last clear().
    struct Counts {
        int drawCalls = 0;
        int textureSwitches = 0;
        int atlasPages = 0;  // all pages made so far
    };
    const Counts& counts() const { return counts_; }

    // Output pixels to layout space, through the letterbox.
    Point toLayout(Point pixel) const;
    // Refits the layout to the current output size (the window may have been resized).
    void refit();

private:
    SDL_Texture* texture(ImageId id, bool gray);
    SDL_Texture* makeTexture(SDL_Surface* s);
    bool blit(const Quad& q, SDL_Texture* tex, Rgba tint);
    void flush();
    void drawCall(SDL_Texture* tex);
    struct Placed {
        SDL_Texture* texture = nullptr;  // null: no room, drawn from its own texture
        SDL_Rect rect{};
        float pageSize = 1;
    };
    const Placed& place(const Glyph& g);
    SDL_Texture* glyphTexture(const Glyph& g);
    void glyphAlone(const Glyph& g, float x, float y, Rgba c);

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    struct Slot {
        SDL_Texture* normal = nullptr;
        SDL_Texture* gray = nullptr;
        uint32_t version = 0;
    };
    std::vector<Slot> slots_;                            // by ImageId
    std::unordered_map<uint64_t, SDL_Texture*> glyphs_;  // by glyph key, without the atlas
    struct AtlasPage {
        SDL_Texture* texture = nullptr;
        int size = 0;
        int penX = 1, penY = 1, rowHeight = 0;
    };
    std::unordered_map<uint64_t, std::vector<AtlasPage>> atlases_;  // by face key
    std::unordered_map<uint64_t, Placed> placed_;                   // by glyph key
    std::vector<uint32_t> upload_;
    GlyphMode glyphMode_ = GlyphMode::Batched;
    Counts counts_;
    SDL_Texture* lastDrawn_ = nullptr;
    bool drawnYet_ = false;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    float layoutW_ = kLayoutWidth, layoutH_ = kLayoutHeight;
    float scale_ = 1.0f;
    Point offset_;  // of the layout's origin, in layout units
    Rect clip_;     // current clip in layout space (the whole layout when none)
    Point at(Point p) const { return {p.x + offset_.x, p.y + offset_.y}; }
};

}  // namespace engine::render
