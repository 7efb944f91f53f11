// The window's canvas: an SDL renderer (hardware where there is one). Upright rects go through
// the renderer's copy and fill calls, turned quads through SDL_RenderGeometry. Textures are made
// from the process caches on first use and kept, so a steady frame creates nothing.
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

private:
    SDL_Texture* texture(ImageId id, bool gray);
    SDL_Texture* makeTexture(SDL_Surface* s);
    bool blit(const Quad& q, SDL_Texture* tex, Rgba tint);
    void flush();

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    struct Slot {
        SDL_Texture* normal = nullptr;
        SDL_Texture* gray = nullptr;
        uint32_t version = 0;
    };
    std::vector<Slot> slots_;  // by ImageId
    std::unordered_map<uint64_t, SDL_Texture*> glyphs_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
};

}  // namespace engine::render
