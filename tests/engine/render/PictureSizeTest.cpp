// Tests engine/render/PictureSize.h and the cache's deferred decoding built on it: a picture is
// sized from its header with the size the decoder then makes, for every shipped picture at its
// own size and at drawn sizes; pictures of unsure headers are decoded at once; the pixels wait
// for the first backend that asks.
#include "engine/render/PictureSize.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/TextureCache.h"
#include "tests/support/MapAssetSource.h"

namespace {

using engine::render::pictureSize;

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SDL_Surface* decodeAt(const std::string& name, const std::vector<uint8_t>& b, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(b.data(), static_cast<int>(b.size()));
    if (name.ends_with(".svg")) {
        SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
        return s;
    }
    return IMG_Load_RW(rw, 1);
}

TEST(PictureSize, EveryShippedPictureIsSizedAsTheDecoderMakesIt) {
    // The drawn sizes: multiples of 16 as the interface asks, one side only, and odd sizes.
    const std::pair<int, int> asks[] = {{0, 0},     {432, 432}, {96, 160},
                                        {1088, 64}, {33, 0},    {0, 77}};
    int pictures = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(CATS_CONTENT_DIR)) {
        const std::string name = e.path().string();
        if (!name.ends_with(".svg") && !name.ends_with(".png")) continue;
        const std::vector<uint8_t> b = readFile(e.path());
        ++pictures;
        for (const auto& [w, h] : asks) {
            const auto size = pictureSize(name, b.data(), b.size(), w, h);
            ASSERT_TRUE(size) << name;
            SDL_Surface* s = decodeAt(name, b, w, h);
            ASSERT_NE(s, nullptr) << name;
            EXPECT_EQ(size->width, s->w) << name << " asked " << w << "x" << h;
            EXPECT_EQ(size->height, s->h) << name << " asked " << w << "x" << h;
            SDL_FreeSurface(s);
        }
    }
    EXPECT_GT(pictures, 100);
}

TEST(PictureSize, HeadersItIsNotSureOfGetNoAnswer) {
    struct Case {
        const char* name;
        std::string text;
        bool sized;
    };
    const Case cases[] = {
        {"a.svg", "<svg width='20' height='10'/>", true},
        {"a.svg", "<svg width=\"20px\" height=\"10px\"/>", true},
        {"a.svg", "<svg viewBox='0 0 30 15'/>", true},
        {"a.svg", "<svg width='20' viewBox='0,0,30,15'/>", true},
        {"a.svg", "<svg stroke-width='3' viewBox='0 0 30 15'/>", true},
        {"a.svg", "<svg width='2cm' height='1cm'/>", false},
        {"a.svg", "<svg width='50%' height='10'/>", false},
        {"a.svg", "<svg width='-4' height='10'/>", false},
        {"a.svg", "<svg/>", false},
        {"a.svg", "<svg width='20' height='10'", false},
        {"a.svg", "no picture", false},
        {"a.png", "\x89PNG\r\n\x1a\n", false},
        {"a.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\0\0\0\0\x10", 24), false},
        {"a.bmp", "BM", false},
    };
    for (const Case& c : cases) {
        const auto* b = reinterpret_cast<const uint8_t*>(c.text.data());
        EXPECT_EQ(pictureSize(c.name, b, c.text.size(), 0, 0).has_value(), c.sized) << c.text;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(cases[3].text.data());
    const auto size = pictureSize("a.svg", b, cases[3].text.size(), 0, 0);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 20);
    EXPECT_EQ(size->height, 15);
}

TEST(TextureCacheDeferred, PicturesAreSizedAtOnceAndDecodedWhenABackendAsks) {
    testsupport::MapAssetSource source;
    source.files["red.svg"] = testsupport::bytes(
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
        "<rect width='20' height='10' fill='#ff0000'/></svg>");
    // A PNG header of 8 x 8 pixels and then no pixel data.
    static constexpr char kBrokenPng[] =
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x08\0\0\0\x08\x08\x06\0\0\0junk";
    source.files["broken.png"] =
        testsupport::bytes(std::string_view(kBrokenPng, sizeof kBrokenPng - 1));
    source.files["unsure.svg"] = testsupport::bytes(
        "<svg xmlns='http://www.w3.org/2000/svg' width='1in' height='1in'>"
        "<rect width='96' height='96' fill='#00ff00'/></svg>");
    engine::render::TextureCache cache(&source);

    const auto* red = cache.image("red.svg");
    const auto* sized = cache.image("red.svg", 40, 40);
    EXPECT_EQ(cache.undecoded(), 2u);
    EXPECT_EQ(red->width, 20);
    EXPECT_EQ(sized->width, 40);
    EXPECT_EQ(sized->height, 20);
    EXPECT_FALSE(red->uniform);  // not known before the pixels

    // A header it cannot read is decoded at once, as before.
    const auto* unsure = cache.image("unsure.svg");
    EXPECT_EQ(cache.undecoded(), 2u);
    EXPECT_EQ(unsure->width, 96);

    SDL_Surface* s = cache.surface(red->id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 20);
    EXPECT_TRUE(red->uniform);
    EXPECT_EQ(red->color.r, 255);
    EXPECT_EQ(cache.undecoded(), 1u);
    EXPECT_NE(cache.find(sized->id), nullptr);
    EXPECT_EQ(cache.undecoded(), 0u);

    // Broken under a good header: the placeholder over the size the layout already used.
    const auto* broken = cache.image("broken.png");
    EXPECT_FALSE(broken->placeholder);
    cache.find(broken->id);
    EXPECT_TRUE(broken->placeholder);
    EXPECT_EQ(broken->width, 8);
    EXPECT_NE(cache.surface(broken->id), nullptr);

    // Pixels made in code replace a picture still waiting for its decode.
    const auto* late = cache.image("late.svg");
    EXPECT_TRUE(late->placeholder);  // not there at all
    source.files["later.svg"] = source.files["red.svg"];
    const auto* later = cache.image("later.svg");
    SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, 3, 3, 32, SDL_PIXELFORMAT_RGBA32);
    cache.add("later.svg", made);
    EXPECT_EQ(later->width, 3);
    EXPECT_EQ(cache.surface(later->id)->w, 3);
    EXPECT_EQ(cache.undecoded(), 0u);
}

}  // namespace
