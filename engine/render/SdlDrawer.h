// Draws a DrawList on an SDL renderer; shared by the window (hardware) and the offscreen
// (software) backends so both show the same frame. Textures are made per renderer from the
// process caches on first use and kept, so a steady frame creates nothing.
#pragma once

#include <SDL.h>

#include <unordered_map>
#include <vector>

#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/render/Text.h"
#include "engine/render/TextureCache.h"

namespace engine::render {

class SdlDrawer {
public:
    SdlDrawer(SDL_Renderer* renderer, TextureCache& textures, FontCache& fonts, bool smooth);
    ~SdlDrawer();
    SdlDrawer(const SdlDrawer&) = delete;
    SdlDrawer& operator=(const SdlDrawer&) = delete;

    void setLayoutSize(float w, float h);
    void begin(Rgba clear);
    void draw(const DrawList& list, FrameStats& stats);

private:
    SDL_Texture* texture(ImageId id, bool gray);
    SDL_Texture* glyphTexture(const Glyph& g);
    SDL_Texture* makeTexture(SDL_Surface* s);
    void quad(const Quad& q, FrameStats& stats);
    void text(const DrawList& list, const TextCommand& t, FrameStats& stats);
    void glyphQuad(SDL_Texture* tex, float x, float y, int w, int h, Rgba color);
    void flush();
    void applyClip();

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    FontCache& fonts_;
    bool smooth_;
    struct Slot {
        SDL_Texture* normal = nullptr;
        SDL_Texture* gray = nullptr;
        uint32_t version = 0;
    };
    std::vector<Slot> slots_;  // by ImageId
    std::unordered_map<uint64_t, SDL_Texture*> glyphs_;
    std::vector<Rect> clipStack_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    SDL_Texture* batchTexture_ = nullptr;
    TextLayout scratch_;
    float layoutW_ = kLayoutWidth;
    float layoutH_ = kLayoutHeight;
};

}  // namespace engine::render
