// Tests the window canvas's glyph atlas (engine/render/SdlCanvas.h) on SDL's software renderer,
// which needs no display: texts look as they did with a texture per glyph, and a run of text
// costs a texture switch per face instead of one per glyph.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Drawer.h"
#include "engine/render/SdlCanvas.h"
#include "engine/render/Text.h"
#include "engine/render/TextureCache.h"

namespace {

using namespace engine::render;

struct Frame {
    std::vector<uint32_t> pixels;
    SdlCanvas::Counts counts;
    FrameStats stats;
};

// Draws `lists` one after the other, a frame each, on a fresh canvas; returns the last frame.
Frame drawOnSdl(const std::vector<DrawList>& lists, SdlCanvas::GlyphMode mode, int w, int h) {
    Frame out;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        ADD_FAILURE() << "no software renderer: " << SDL_GetError();
        return out;
    }
    {
        SdlCanvas canvas(renderer, TextureCache::instance());
        canvas.setGlyphMode(mode);
        canvas.setLayoutSize(static_cast<float>(w), static_cast<float>(h));
        Drawer drawer(canvas, FontCache::instance());
        for (const DrawList& list : lists) {
            out.stats = {};
            canvas.clear(kBlack);
            drawer.draw(list, out.stats);
            SDL_RenderPresent(renderer);
        }
        out.counts = canvas.counts();
    }
    SDL_DestroyRenderer(renderer);
    const auto* row = static_cast<const uint8_t*>(surface->pixels);
    for (int y = 0; y < h; ++y, row += surface->pitch) {
        const auto* px = reinterpret_cast<const uint32_t*>(row);
        out.pixels.insert(out.pixels.end(), px, px + w);
    }
    SDL_FreeSurface(surface);
    return out;
}

// The largest difference of one colour channel, and how many pixels differ by more than 8.
std::pair<int, int> compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0, off = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        int d = 0;
        for (int shift = 0; shift < 32; shift += 8)
            d = std::max(d, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
        worst = std::max(worst, d);
        off += d > 8;
    }
    return {worst, off};
}

int lit(const std::vector<uint32_t>& pixels) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(),
                                          [](uint32_t p) { return (p & 0xFFFFFF) != 0; }));
}

TEST(GlyphAtlas, TextsLookAsBeforeWithATextureSwitchPerFaceNotPerGlyph) {
    ASSERT_TRUE(FontCache::instance().available());
    DrawList list;
    TextStyle plain;
    plain.size = 36;
    TextStyle outlined = plain;
    outlined.outline = 3;
    outlined.outlineColor = Rgba{255, 0, 0, 255};
    TextStyle small = plain;
    small.size = 22;
    small.color = Rgba{255, 220, 0, 255};
    // Texts of three faces, with pictures between them, as a screen has.
    list.addText("Gold 1234567 猫咪 Speed up", plain, {10, 10, 520, 60});
    list.addRect({10, 80, 200, 40}, Rgba{0, 120, 255, 255});
    list.addText("Level 12 合成 Shop 890", outlined, {10, 130, 520, 60});
    list.addText("Offline earnings 45.6K / s 离线收益", small, {10, 200, 520, 60});
    list.addRect({300, 80, 200, 40}, Rgba{0, 200, 80, 200});
    list.addText("Gold 1234567 猫咪 Speed up", plain, {10, 260, 520, 60});

    using Mode = SdlCanvas::GlyphMode;
    const Frame before = drawOnSdl({list}, Mode::PerGlyph, 540, 340);
    ASSERT_GT(before.stats.glyphs, 80);
    EXPECT_GE(before.counts.textureSwitches, before.stats.glyphs - 8);
    for (Mode mode : {Mode::Batched, Mode::Copied}) {
        SCOPED_TRACE(mode == Mode::Batched ? "batched" : "copied");
        const Frame after = drawOnSdl({list}, mode, 540, 340);
        EXPECT_EQ(after.stats.glyphs, before.stats.glyphs);
        EXPECT_GT(lit(after.pixels), 3000);
        const auto [worst, off] = compare(before.pixels, after.pixels);
        EXPECT_LE(off, lit(before.pixels) / 50) << "worst channel difference " << worst;
        // Faces: 36, its outline ring, 22; the two rects and the order of texts add a few more.
        EXPECT_LE(after.counts.textureSwitches, 10);
        // 36, the outline ring of 36 (its fill is the plain 36), 22.
        EXPECT_EQ(after.counts.atlasPages, 3);
    }
    // Batched, a run of text is one draw call.
    EXPECT_LE(drawOnSdl({list}, Mode::Batched, 540, 340).counts.drawCalls, 12);
}

TEST(GlyphAtlas, AFaceWithMoreGlyphsThanAPageHoldsGetsMorePagesAndDrawsThemAll) {
    ASSERT_TRUE(FontCache::instance().available());
    TextStyle big;
    big.size = 72;
    // 400 different CJK characters at 72 px, over two frames: more than one page holds.
    std::vector<DrawList> frames(2);
    char32_t cp = 0x4E00;
    for (DrawList& list : frames) {
        for (int line = 0; line < 20; ++line) {
            std::string text;
            for (int i = 0; i < 10; ++i, ++cp) {
                text += static_cast<char>(0xE0 | (cp >> 12));
                text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (cp & 0x3F));
            }
            list.addText(text, big, {0, line * 90.0f, 800, 90}, nullptr);
        }
    }
    const Frame before = drawOnSdl(frames, SdlCanvas::GlyphMode::PerGlyph, 800, 1800);
    const Frame after = drawOnSdl(frames, SdlCanvas::GlyphMode::Batched, 800, 1800);
    EXPECT_GE(after.counts.atlasPages, 2) << after.stats.glyphs << " glyphs";
    EXPECT_LE(after.counts.textureSwitches, after.counts.atlasPages + 2);
    EXPECT_GT(lit(after.pixels), 100000);
    const auto [worst, off] = compare(before.pixels, after.pixels);
    EXPECT_LE(off, lit(before.pixels) / 50) << "worst channel difference " << worst;
}

}  // namespace
