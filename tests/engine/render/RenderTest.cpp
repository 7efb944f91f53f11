// Tests engine/render: the offscreen backend's pixels for quads, nine-slices, texts, clips and the
// gray material; PNG screenshots; picture lookup; text layout.
//
// Sections: software frame, pictures, text layout, window.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <thread>

#include "engine/log/Log.h"
#include "engine/render/AssetSource.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/render/SoftCanvas.h"
#include "engine/render/Text.h"
#include "engine/render/TextureCache.h"
#include "tests/support/MapAssetSource.h"

using namespace engine::render;

// ---- software frame -----------------------------------------------------------------------------

namespace {

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kYellow{255, 255, 0, 255};

bool near(Rgba a, Rgba b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string str(Rgba c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%d,%d,%d,%d)", c.r, c.g, c.b, c.a);
    return buf;
}

// A picture made in code: its four corner cells (of `cell` pixels) red, green, blue, yellow
// (clockwise from the top left, blue at the bottom left), the rest white.
SDL_Surface* cornerPicture(int size, int cell) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool l = x < cell, r = x >= size - cell, t = y < cell, b = y >= size - cell;
            Rgba c = kWhite;
            if (l && t) c = kRed;
            if (r && t) c = kGreen;
            if (l && b) c = kBlue;
            if (r && b) c = kYellow;
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    return s;
}

class SoftwareFrame : public ::testing::Test {
protected:
    SoftwareBackend backend{Size{1080, 1920}};
    DrawList list;

    void draw(Rgba clear = kBlack) {
        backend.setClearColor(clear);
        backend.beginFrame();
        backend.submit(list);
        backend.endFrame();
    }
    Rgba at(int x, int y) const { return backend.pixel(x, y); }
    // Pixels in r that differ from `background`.
    int lit(const Rect& r, Rgba background = kBlack) const {
        int n = 0;
        for (int y = int(r.y); y < int(r.bottom()); ++y)
            for (int x = int(r.x); x < int(r.right()); ++x)
                if (!near(at(x, y), background, 8)) ++n;
        return n;
    }
    Rect litBounds(const Rect& r) const {
        int l = 1 << 30, t = 1 << 30, rt = -1, b = -1;
        for (int y = int(r.y); y < int(r.bottom()); ++y)
            for (int x = int(r.x); x < int(r.right()); ++x)
                if (!near(at(x, y), kBlack, 8)) {
                    l = std::min(l, x), t = std::min(t, y), rt = std::max(rt, x),
                    b = std::max(b, y);
                }
        if (rt < 0) return {};
        return {float(l), float(t), float(rt - l + 1), float(b - t + 1)};
    }
};

}  // namespace

TEST_F(SoftwareFrame, SolidQuadsLandWhereAskedAndBlendByAlpha) {
    ASSERT_TRUE(backend.ok());
    list.addRect({100, 200, 300, 150}, kRed);
    list.addRect({500, 500, 100, 100}, Rgba{255, 255, 255, 128});  // half white over blue
    list.addRotated({800, 1000}, 200, 200, 45.0f, {0.5f, 0.5f}, 0, kGreen);
    draw(kBlue);

    struct Case {
        int x, y;
        Rgba want;
    } cases[] = {
        {100, 200, kRed},
        {399, 349, kRed},
        {250, 275, kRed},
        {99, 275, kBlue},
        {400, 275, kBlue},
        {250, 199, kBlue},
        {250, 350, kBlue},
        {550, 550, Rgba{128, 128, 255, 255}},
        {800, 1000, kGreen},
        // The corners of the unturned square are outside the turned one; its tips are inside.
        {705, 905, kBlue},
        {895, 1095, kBlue},
        {800, 870, kGreen},
        {930, 1000, kGreen},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(at(c.x, c.y), c.want, 4))
            << c.x << "," << c.y << " is " << str(at(c.x, c.y)) << " want " << str(c.want);
    EXPECT_EQ(backend.stats().quads, 3);
}

TEST_F(SoftwareFrame, CornerColoursBlendAcrossTheQuad) {
    ASSERT_TRUE(backend.ok());
    // Red along the top edge, blue along the bottom: a vertical gradient over 200 pixels.
    Quad q;
    q.p[0] = {100, 100}, q.p[1] = {300, 100}, q.p[2] = {300, 300}, q.p[3] = {100, 300};
    q.setCornerColors(kRed, kRed, kBlue, kBlue);
    list.addQuad(q);
    // The same over a picture (its white middle takes the colours, its red and blue corner cells
    // stay as they are under their own colour), and a bottom fading out over the green clear.
    SDL_Surface* pic = cornerPicture(64, 8);
    const ImageId id = TextureCache::instance().add("test/corner-gradient", pic)->id;
    Quad t = q;
    for (Point& p : t.p) p.x += 400;
    t.image = id;
    list.addQuad(t);
    Quad fade = q;
    for (Point& p : fade.p) p.y += 400;
    fade.setCornerColors(kRed, kRed, Rgba{0, 0, 255, 0}, Rgba{0, 0, 255, 0});
    list.addQuad(fade);
    draw(kGreen);

    struct Case {
        int x, y;
        Rgba want;
    } cases[] = {
        {200, 100, kRed},
        {200, 299, kBlue},
        {120, 200, Rgba{127, 0, 128, 255}},  // halfway down, both triangles agree
        {280, 200, Rgba{127, 0, 128, 255}},
        {200, 150, Rgba{191, 0, 64, 255}},
        {99, 200, kGreen},
        {600, 200, Rgba{127, 0, 128, 255}},
        {501, 101, kRed},
        {501, 298, kBlue},
        {200, 501, kRed},
        {200, 600, Rgba{64, 128, 64, 255}},  // halfway: purple at half alpha over green
        {200, 699, kGreen},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(at(c.x, c.y), c.want, 4))
            << c.x << "," << c.y << " is " << str(at(c.x, c.y)) << " want " << str(c.want);
}

TEST_F(SoftwareFrame, PicturesAreTintedAndGrayed) {
    const Image* img = TextureCache::instance().add("test/corners-tint", cornerPicture(40, 20));
    ASSERT_FALSE(img->placeholder);
    list.addRect({0, 0, 400, 400}, kWhite, img->id);
    list.addRect({400, 0, 400, 400}, Rgba{255, 255, 255, 255}, img->id, true);
    list.addRect({0, 400, 400, 400}, Rgba{0, 255, 255, 255}, img->id);      // cyan tint
    list.addRect({400, 400, 100, 100}, kRed, 0, true);                      // gray solid
    list.addRect({600, 400, 400, 400}, Rgba{255, 255, 255, 128}, img->id);  // half see-through
    // A one-colour picture (a backdrop) drawn tinted and see-through.
    SDL_Surface* grey = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(grey, nullptr, SDL_MapRGBA(grey->format, 200, 200, 200, 255));
    const Image* plain = TextureCache::instance().add("test/plain", grey);
    EXPECT_TRUE(plain->uniform);
    list.addRect({0, 800, 200, 200}, Rgba{255, 0, 0, 128}, plain->id);
    draw();
    EXPECT_TRUE(img->opaque);
    EXPECT_FALSE(img->uniform);
    EXPECT_TRUE(near(at(700, 500), Rgba{128, 0, 0, 255})) << str(at(700, 500));
    EXPECT_TRUE(near(at(100, 900), Rgba{100, 0, 0, 255})) << str(at(100, 900));
    EXPECT_TRUE(near(at(100, 100), kRed)) << str(at(100, 100));
    EXPECT_TRUE(near(at(300, 100), kGreen)) << str(at(300, 100));
    EXPECT_TRUE(near(at(100, 300), kBlue)) << str(at(100, 300));
    EXPECT_TRUE(near(at(300, 300), kYellow)) << str(at(300, 300));
    // Gray keeps brightness order (green is brightest) but no hue.
    const Rgba g1 = at(500, 100), g2 = at(700, 100);
    EXPECT_EQ(g1.r, g1.g);
    EXPECT_EQ(g1.g, g1.b);
    EXPECT_EQ(g2.r, g2.b);
    EXPECT_GT(g2.r, g1.r);
    EXPECT_TRUE(near(at(100, 500), Rgba{0, 0, 0, 255})) << str(at(100, 500));  // red * cyan
    EXPECT_TRUE(near(at(300, 500), kGreen)) << str(at(300, 500));
    const Rgba gs = at(450, 450);
    EXPECT_TRUE(gs.r == gs.g && gs.g == gs.b && gs.r > 40 && gs.r < 100) << str(gs);
}

TEST_F(SoftwareFrame, PictureAtItsOwnSizeIsPixelExact) {
    SDL_Surface* src = cornerPicture(30, 7);
    // A diagonal line so a dropped or doubled column would show.
    for (int i = 0; i < 30; ++i) static_cast<uint8_t*>(src->pixels)[i * src->pitch + i * 4 + 1] = 0;
    const Image* img = TextureCache::instance().add("test/exact", src);
    list.addRect({50, 60, 30, 30}, kWhite, img->id);
    draw();
    SDL_Surface* s = TextureCache::instance().surface(img->id);
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            if (!near(at(50 + x, 60 + y), Rgba{p[0], p[1], p[2], 255}, 1)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SoftwareFrame, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 30x30 picture with 10-pixel corner cells; borders of 10 keep each corner 10x10 at any size.
    const Image* img = TextureCache::instance().add("test/corners-nine", cornerPicture(30, 10));
    list.addNineSlice({100, 100, 600, 300}, *img, Borders{10, 10, 10, 10});
    list.addNineSlice({100, 600, 600, 300}, *img, Borders{10, 10, 10, 10}, kWhite, false, 3.0f);
    draw();
    struct Case {
        int x, y;
        Rgba want;
    } cases[] = {
        {102, 102, kRed},
        {697, 102, kGreen},
        {102, 397, kBlue},
        {697, 397, kYellow},
        {112, 112, kWhite},
        {400, 102, kWhite},
        {102, 250, kWhite},
        {400, 250, kWhite},
        {687, 387, kWhite},
        // Border scale 3: 30-pixel corners.
        {127, 627, kRed},
        {672, 872, kYellow},
        {133, 633, kWhite},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(at(c.x, c.y), c.want, 4))
            << c.x << "," << c.y << " is " << str(at(c.x, c.y)) << " want " << str(c.want);
}

TEST_F(SoftwareFrame, NineSliceWithBordersMeetingInThePictureStillFillsTheMiddle) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = y < 10 ? 255 : 0, p[1] = 0, p[2] = y < 10 ? 0 : 255, p[3] = 255;
        }
    const Image* img = TextureCache::instance().add("test/halves", s);
    list.addNineSlice({100, 100, 300, 200}, *img, Borders{10, 10, 10, 10});
    draw(kGreen);
    EXPECT_TRUE(near(at(200, 105), kRed)) << str(at(200, 105));
    EXPECT_TRUE(near(at(200, 295), kBlue)) << str(at(200, 295));
    for (int y = 115; y < 285; y += 10) {
        const Rgba c = at(200, y);
        EXPECT_TRUE(near(c, kRed) || near(c, kBlue)) << y << " is " << str(c);
    }
}

TEST_F(SoftwareFrame, ABarFillingFrameByFrameShowsItsEdgeEveryFrame) {
    // Red, green, blue thirds; the bar shows a growing part of it, stretched to its width.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 4, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 30; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            const Rgba c = x < 10 ? kRed : x < 20 ? kGreen : kBlue;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 200;  // not opaque: blended
        }
    const Image* img = TextureCache::instance().add("test/bar", s);
    for (int step = 1; step <= 30; ++step) {
        const float amount = float(step) / 30.0f;
        list.clear();
        Quad q;
        q.p[0] = {0, 0}, q.p[1] = {300 * amount, 0}, q.p[2] = {300 * amount, 40}, q.p[3] = {0, 40};
        q.u1 = amount;
        q.image = img->id;
        list.addQuad(q);
        draw();
        const int edge = int(300 * amount) - 1;
        const Rgba want = step <= 10 ? kRed : step <= 20 ? kGreen : kBlue;
        const Rgba got = at(edge, 20);
        EXPECT_TRUE(near(got,
                         Rgba{uint8_t(want.r * 200 / 255), uint8_t(want.g * 200 / 255),
                              uint8_t(want.b * 200 / 255), 255},
                         3))
            << step << ": " << str(got);
        EXPECT_TRUE(near(at(edge + 2, 20), kBlack)) << step;
    }
}

TEST(NineSlice, BordersWiderThanTheRectShrinkEvenlyAndSkipTheCentre) {
    Image img;
    img.id = 7, img.width = 30, img.height = 30;
    DrawList list;
    list.addNineSlice({0, 0, 10, 100}, img, Borders{10, 10, 10, 10}, kWhite, false, 1.0f, false);
    // The columns meet in the middle, so the middle column and the centre are gone.
    ASSERT_EQ(list.quads().size(), 6u);
    for (const Quad& q : list.quads()) {
        EXPECT_GE(q.p[0].x, 0.0f);
        EXPECT_LE(q.p[2].x, 10.0f);
        EXPECT_NEAR(q.p[2].x - q.p[0].x, 5.0f, 1e-4);
    }
    DrawList full;
    full.addNineSlice({0, 0, 100, 100}, img, Borders{10, 10, 10, 10});
    ASSERT_EQ(full.quads().size(), 9u);
    EXPECT_NEAR(full.quads()[4].u0, 1.0f / 3.0f, 1e-5);
    EXPECT_NEAR(full.quads()[4].v1, 2.0f / 3.0f, 1e-5);
}

TEST_F(SoftwareFrame, ClipRectsNestAndPop) {
    list.pushClip({100, 100, 400, 400});
    list.pushClip({300, 300, 400, 400});  // effective 300..500
    list.addRect({0, 0, 1080, 1920}, kRed);
    list.popClip();
    list.addRect({0, 0, 1080, 1920}, Rgba{0, 255, 0, 255});  // only inside 100..500
    list.popClip();
    list.addRect({900, 1800, 50, 50}, kBlue);  // unclipped again
    list.pushClip({0, 0, 0, 0});               // an empty clip hides everything
    list.addRect({0, 0, 1080, 1920}, kYellow);
    list.popClip();
    draw();
    EXPECT_TRUE(near(at(150, 150), kGreen)) << str(at(150, 150));
    EXPECT_TRUE(near(at(400, 400), kGreen)) << str(at(400, 400));
    EXPECT_TRUE(near(at(50, 50), kBlack)) << str(at(50, 50));
    EXPECT_TRUE(near(at(600, 600), kBlack)) << str(at(600, 600));
    EXPECT_TRUE(near(at(920, 1820), kBlue)) << str(at(920, 1820));
}

TEST_F(SoftwareFrame, BoundsFarOutsideTheScreenAreClippedBeforeTheyBecomePixels) {
    // Each runs from inside the screen to far past int's range (or starts there): the part on
    // screen is drawn and the rest clipped away, never wrapped round into another place.
    list.addRect({100, 100, 4e20f, 50}, kRed);
    Quad shaded;
    shaded.p[0] = {-3e9f, 300}, shaded.p[1] = {200, 300}, shaded.p[2] = {200, 350};
    shaded.p[3] = {-3e9f, 350};
    shaded.setCornerColors(kGreen, kGreen, kGreen, kGreen);
    list.addQuad(shaded);
    list.pushClip({500, 500, 1e30f, 1e30f});
    list.addRect({0, 0, 1080, 1920}, kBlue);
    list.popClip();
    list.addRect({5e9f, 0, 100, 100}, kYellow);  // wholly off screen
    draw();
    EXPECT_TRUE(near(at(100, 120), kRed)) << str(at(100, 120));
    EXPECT_TRUE(near(at(1079, 120), kRed)) << str(at(1079, 120));
    EXPECT_TRUE(near(at(0, 320), kGreen)) << str(at(0, 320));
    EXPECT_TRUE(near(at(199, 320), kGreen)) << str(at(199, 320));
    EXPECT_TRUE(near(at(200, 320), kBlack)) << str(at(200, 320));
    EXPECT_TRUE(near(at(499, 600), kBlack)) << str(at(499, 600));
    EXPECT_TRUE(near(at(1079, 1919), kBlue)) << str(at(1079, 1919));
    EXPECT_EQ(lit({0, 0, 1080, 100}), 0);
}

TEST_F(SoftwareFrame, TextsStayInsideTheirClipRect) {
    ASSERT_TRUE(backend.ok());
    TextStyle style;
    style.size = 120;
    style.color = kWhite;
    // A line far wider and taller than the window it is shown through, then the same unclipped.
    list.pushClip({100, 100, 300, 60});
    list.addText("WWWWWWWWWW", style, {0, 60, 1080, 200});
    list.popClip();
    list.addText("WWWWWWWWWW", style, {0, 600, 1080, 200});
    draw();
    EXPECT_GT(lit({100, 100, 300, 60}), 2000);
    EXPECT_EQ(lit({0, 40, 1080, 60}), 0) << "above the clip";
    EXPECT_EQ(lit({0, 160, 1080, 120}), 0) << "below the clip";
    EXPECT_EQ(lit({0, 100, 100, 60}), 0) << "left of the clip";
    EXPECT_EQ(lit({400, 100, 680, 60}), 0) << "right of the clip";
    EXPECT_GT(lit({400, 600, 680, 200}), 2000) << "the unclipped line runs on";
}

TEST(DrawListTest, ClearKeepsCapacityAndUnmatchedPopIsRefused) {
    engine::LogCapture log;
    DrawList list;
    list.popClip();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(log.contains("clip pop without a push"));
    for (int i = 0; i < 100; ++i) list.addRect({0, 0, 1, 1}, kRed);
    list.addText("hello", TextStyle{}, {0, 0, 100, 100});
    const size_t cap = list.quads().capacity();
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.quads().capacity(), cap);
    list.addText("猫", TextStyle{}, {0, 0, 100, 100});
    EXPECT_EQ(list.text(list.texts()[0]), "猫");
}

TEST_F(SoftwareFrame, TextDrawsInsideItsRectWithAlignmentAndOutline) {
    ASSERT_TRUE(FontCache::instance().available());
    TextStyle plain;
    plain.size = 48;
    plain.hAlign = HAlign::Center;
    plain.vAlign = VAlign::Middle;
    const Rect box{100, 100, 800, 200};
    list.addText("猫咪 Cats 123", plain, box);
    TextStyle outlined = plain;
    outlined.outline = 4;
    outlined.outlineColor = kRed;
    const Rect box2{100, 400, 800, 200};
    list.addText("猫咪 Cats 123", outlined, box2);
    TextStyle right = plain;
    right.hAlign = HAlign::Right;
    right.vAlign = VAlign::Bottom;
    const Rect box3{100, 700, 800, 200};
    list.addText("Cats", right, box3);
    TextStyle shadowed = plain;
    shadowed.shadow = true;
    shadowed.shadowOffset = {6, 6};
    shadowed.shadowColor = kRed;
    const Rect box4{100, 1000, 800, 200};
    list.addText("猫咪 Cats 123", shadowed, box4);
    draw();
    // The shadow shows red beside the letters, and the letters stay white on top of it.
    int shadowRed = 0, white = 0;
    for (int y = 1000; y < 1200; ++y)
        for (int x = 100; x < 900; ++x) {
            if (near(at(x, y), kRed, 30)) ++shadowRed;
            if (near(at(x, y), kWhite, 30)) ++white;
        }
    EXPECT_GT(shadowRed, 300);
    EXPECT_GT(white, 800);

    const int inside = lit(box);
    EXPECT_GT(inside, 1500);
    EXPECT_EQ(lit({0, 0, 1080, 100}), 0);
    const Rect b = litBounds(box);
    const float centreX = b.x + b.w / 2, centreY = b.y + b.h / 2;
    EXPECT_NEAR(centreX, 500.0f, 12.0f);
    EXPECT_NEAR(centreY, 200.0f, 20.0f);
    // The outline adds coloured pixels around the same glyphs.
    EXPECT_GT(lit(box2), inside + 500);
    int red = 0;
    for (int y = 400; y < 600; ++y)
        for (int x = 100; x < 900; ++x)
            if (near(at(x, y), kRed, 30)) ++red;
    EXPECT_GT(red, 500);
    const Rect b3 = litBounds(box3);
    EXPECT_NEAR(b3.right(), 900.0f, 8.0f);
    EXPECT_GT(b3.y, 800.0f);
    EXPECT_EQ(backend.stats().texts, 4);
}

TEST_F(SoftwareFrame, SteadyFramesMakeNoNewGlyphs) {
    TextStyle st;
    st.size = 40;
    list.addText("金币 12345 Gold", st, {0, 0, 1000, 100});
    draw();
    const size_t glyphs = FontCache::instance().glyphCount();
    draw();
    draw();
    EXPECT_EQ(FontCache::instance().glyphCount(), glyphs);
}

TEST_F(SoftwareFrame, WithGlyphsOnTheWorkerATextWaitsWholeThenDraws) {
    FontCache& fonts = FontCache::instance();
    ASSERT_TRUE(fonts.available());
    fonts.setAsync(true);
    TextStyle st;
    static int size = 83;  // sizes no other test (or earlier repeat) draws: no glyph made yet
    st.size = static_cast<float>(size++);
    st.outline = 3;
    st.outlineColor = kRed;
    const Rect box{0, 0, 1080, 200};
    list.addText("Waiting 猫", st, box);
    list.addRect({0, 300, 100, 100}, kGreen);
    draw();
    EXPECT_EQ(backend.stats().textsWaiting, 1);
    EXPECT_EQ(backend.stats().texts, 0);
    EXPECT_EQ(lit(box), 0);                  // not a letter of it yet
    EXPECT_TRUE(near(at(50, 350), kGreen));  // the rest of the frame is drawn
    for (int i = 0; i < 5000 && backend.stats().textsWaiting > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        draw();
    }
    fonts.setAsync(false);
    EXPECT_EQ(backend.stats().textsWaiting, 0);
    EXPECT_EQ(backend.stats().texts, 1);
    const int shown = lit(box);
    EXPECT_GT(shown, 1000);
    draw();  // synchronously, from the same glyphs
    EXPECT_EQ(lit(box), shown);
}

TEST_F(SoftwareFrame, ScreenshotWritesThePng) {
    list.addRect({0, 0, 540, 960}, kRed);
    draw(kBlue);
    const std::string path =
        (std::filesystem::temp_directory_path() / "cats_render_test_shot.png").string();
    std::filesystem::remove(path);
    ASSERT_TRUE(backend.screenshot(path));
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* png = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    auto px = [&](int x, int y) {
        const uint8_t* p = static_cast<uint8_t*>(png->pixels) + y * png->pitch + x * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(px(10, 10), kRed);
    EXPECT_EQ(px(1000, 1800), kBlue);
    SDL_FreeSurface(png);
    std::filesystem::remove(path);

    engine::LogCapture log;
    EXPECT_FALSE(backend.screenshot("/nonexistent-folder/x.png"));
    EXPECT_TRUE(log.contains("cannot write"));
    NullBackend null;
    EXPECT_FALSE(null.screenshot(path));
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A picture whose every texel differs: colour ramps and an alpha running from clear to solid,
// with fully clear and fully solid bands, so blends, skips and copies all happen.
SDL_Surface* rampPicture(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = uint8_t(x * 7 + y), p[1] = uint8_t(y * 5 + 3 * x), p[2] = uint8_t(x ^ y);
            p[3] = x < 4 ? 0 : x >= w - 4 ? 255 : uint8_t((x * 255) / w + y % 3);
        }
    return s;
}

// Runs of clear, solid and partly clear texels of uneven lengths, so that eight-pixel blocks
// fall wholly inside one kind of run and across the ends of two.
SDL_Surface* runsPicture(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    constexpr int kRun[] = {11, 13, 5, 17, 9};
    for (int y = 0; y < h; ++y)
        for (int x = 0, k = 0, left = kRun[0]; x < w; ++x, --left) {
            if (left == 0) k = (k + 1) % 5, left = kRun[k];
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = uint8_t(x * 3 + y), p[1] = uint8_t(200 - x), p[2] = uint8_t(y * 9);
            p[3] = k % 3 == 0 ? 0 : k % 3 == 1 ? 255 : uint8_t(40 + x + y);
        }
    return s;
}

// Every pixel of the frame drawn by the wide spans and again by the plain ones; the bytes of
// both, for a size of the output.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> bothSpans(Size size, const DrawList& list) {
    std::vector<uint8_t> drawn[2];
    for (int pass = 0; pass < 2; ++pass) {
        SoftCanvas::setWideSpans(pass == 0);
        SoftwareBackend b(size);
        b.setClearColor(Rgba{20, 40, 60, 255});
        b.beginFrame();
        b.submit(list);
        b.endFrame();
        SDL_Surface* s = b.surface();
        const auto* px = static_cast<const uint8_t*>(s->pixels);
        drawn[pass].assign(px, px + size_t(s->pitch) * s->h);
    }
    SoftCanvas::setWideSpans(true);
    return {std::move(drawn[0]), std::move(drawn[1])};
}

TEST(SoftCanvasTest, WideAndPlainSpansDrawTheSamePixels) {
    if (!SoftCanvas::wideSpans()) GTEST_SKIP() << "this processor has no AVX2";
    auto& cache = TextureCache::instance();
    const Image* ramp = cache.add("test/ramp", rampPicture(61, 37));
    const Image* opaque = cache.add("test/corners-wide", cornerPicture(48, 9));
    const Image* runs = cache.add("test/runs", runsPicture(97, 23));
    SDL_Surface* grey = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(grey, nullptr, SDL_MapRGBA(grey->format, 90, 160, 30, 200));
    const Image* uniform = cache.add("test/uniform-wide", grey);
    ASSERT_TRUE(uniform->uniform);
    const Rgba tints[] = {kWhite, Rgba{255, 255, 255, 131}, Rgba{40, 200, 255, 255},
                          Rgba{250, 90, 10, 77}};
    struct Case {
        const char* what;
        const Image* image;
        Rect rect;  // at its own size, stretched, squeezed, half off the edges
        float degrees;
    } cases[] = {
        {"blended at its own size", ramp, {13, 17, 61, 37}, 0},
        {"blended, stretched", ramp, {101, 9, 333, 211}, 0},
        {"blended, squeezed", ramp, {450, 30, 23, 17}, 0},
        {"blended, shrunk a little", ramp, {480, 60, 47, 30}, 0},
        {"blended, turned", ramp, {600, 100, 250, 180}, 33},
        {"blended over the left edge", ramp, {-40, 300, 200, 97}, 0},
        {"blended over the right edge", ramp, {990, 300, 200, 97}, 0},
        {"runs at its own size", runs, {29, 250, 97, 23}, 0},
        {"runs, stretched", runs, {140, 230, 271, 41}, 0},
        {"runs, shrunk", runs, {430, 240, 61, 23}, 0},
        {"opaque at its own size", opaque, {20, 500, 48, 48}, 0},
        {"opaque, stretched", opaque, {100, 500, 517, 303}, 0},
        {"opaque, turned", opaque, {700, 500, 300, 260}, -71},
        {"uniform", uniform, {50, 900, 409, 133}, 0},
        {"solid", nullptr, {500, 900, 397, 141}, 0},
        {"solid, turned", nullptr, {200, 1100, 300, 150}, 12},
    };
    DrawList list;
    float dy = 0;
    for (const Rgba& tint : tints) {
        for (const Case& c : cases) {
            Rect r = c.rect;
            r.y += dy;
            const ImageId id = c.image ? c.image->id : 0;
            if (c.degrees != 0)
                list.addRotated({r.x, r.y}, r.w, r.h, c.degrees, {0.5f, 0.5f}, id, tint);
            else
                list.addRect(r, tint, id);
            list.addRect({r.x + 7, r.y + 5, r.w * 0.6f, r.h * 0.5f}, tint, id, true);  // gray
        }
        dy += 180;
    }
    // Clipped to a rect that starts and ends inside eight-pixel blocks.
    list.pushClip({333, 1300, 411, 203});
    list.addRect({300, 1250, 600, 400}, tints[1], ramp->id);
    list.addRotated({500, 1400}, 400, 300, 20, {0.5f, 0.5f}, opaque->id, tints[2]);
    list.popClip();
    // Part of a picture, as nine-slice pieces are, and shaded corners.
    list.addNineSlice({100, 1550, 700, 230}, *ramp, Borders{9, 11, 13, 7}, tints[3]);
    Quad shaded;
    shaded.p[0] = {820, 1500}, shaded.p[1] = {1060, 1510}, shaded.p[2] = {1050, 1900},
    shaded.p[3] = {810, 1880};
    shaded.setCornerColors(kRed, Rgba{0, 255, 0, 90}, kBlue, Rgba{255, 255, 0, 0});
    shaded.image = ramp->id;
    list.addQuad(shaded);
    // Glyph coverage at every alpha of the text colour.
    if (FontCache::instance().available()) {
        TextStyle style;
        style.size = 41;
        for (int i = 0; i < 3; ++i) {
            style.color = tints[i + 1];
            style.outline = float(i);
            list.addText("Cats 猫咪 0123456789", style, {30, 1700 + 60.0f * i, 1000, 60});
        }
    }
    for (Size size : {Size{1080, 1920}, Size{540, 960}, Size{719, 1283}}) {
        const auto [wide, plain] = bothSpans(size, list);
        ASSERT_EQ(wide.size(), plain.size());
        size_t differ = 0, first = wide.size();
        for (size_t i = 0; i < wide.size(); ++i)
            if (wide[i] != plain[i]) differ++, first = std::min(first, i);
        EXPECT_EQ(differ, 0u) << size.w << "x" << size.h << ": first at byte " << first;
    }
}

TEST(SoftwareBackendTest, SmallerOutputShowsTheWholeLayoutScaled) {
    SoftwareBackend half(Size{540, 960});
    DrawList list;
    list.addRect({540, 960, 540, 960}, kRed);  // the bottom-right quarter of the layout
    half.beginFrame();
    half.submit(list);
    half.endFrame();
    EXPECT_TRUE(near(half.pixel(400, 700), kRed)) << str(half.pixel(400, 700));
    EXPECT_TRUE(near(half.pixel(260, 470), kBlack)) << str(half.pixel(260, 470));

    // A wider output letterboxes: the layout keeps its aspect and is centred.
    SoftwareBackend wide(Size{1000, 960});
    wide.setClearColor(kBlack);
    DrawList all;
    all.addRect({0, 0, 1080, 1920}, kRed);
    wide.beginFrame();
    wide.submit(all);
    wide.endFrame();
    EXPECT_TRUE(near(wide.pixel(500, 480), kRed));
    EXPECT_TRUE(near(wide.pixel(100, 480), kBlack)) << str(wide.pixel(100, 480));
    EXPECT_TRUE(near(wide.pixel(900, 480), kBlack));
}

// Headless runs begin frames they never submit; the clear of such a frame is put off, but what
// is read or drawn next still starts from that frame's clear colour.
TEST(SoftwareBackendTest, AFrameBegunButNotDrawnStillReadsAsItsClear) {
    SoftwareBackend b(Size{54, 96});  // the layout's shape, 1/20 of its size
    DrawList red;
    red.addRect({0, 0, 1080, 1920}, kRed);
    b.setClearColor(kBlack);
    b.beginFrame();
    b.submit(red);
    b.endFrame();
    ASSERT_TRUE(near(b.pixel(10, 10), kRed));

    b.setClearColor(kBlue);
    b.beginFrame();
    b.endFrame();
    EXPECT_TRUE(near(b.pixel(10, 10), kBlue)) << str(b.pixel(10, 10));
    const std::string png = ::testing::TempDir() + "undrawn_frame.png";
    b.setClearColor(kGreen);
    b.beginFrame();
    // The colour changed after the frame began: the frame keeps the one it began with.
    b.setClearColor(kYellow);
    ASSERT_TRUE(b.screenshot(png));
    SDL_Surface* shot = IMG_Load(png.c_str());
    ASSERT_NE(shot, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(shot, SDL_PIXELFORMAT_RGBA32, 0);
    const auto* p = static_cast<const uint8_t*>(rgba->pixels);
    EXPECT_TRUE(near(Rgba{p[0], p[1], p[2], p[3]}, kGreen));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(shot);
    std::filesystem::remove(png);

    // Drawing over a begun frame starts from its clear, not from the last drawn picture.
    DrawList corner;
    corner.addRect({0, 0, 100, 100}, kRed);
    b.setClearColor(kBlack);
    b.beginFrame();
    b.submit(corner);
    b.endFrame();
    EXPECT_TRUE(near(b.pixel(2, 2), kRed));
    EXPECT_TRUE(near(b.pixel(30, 60), kBlack)) << str(b.pixel(30, 60));
}

// The clear is left out under a first quad that replaces every pixel of the layout; anything less
// than that (see through, clipped, turned, smaller) still lands on the clear colour, and so do
// the bars beside the layout. Each case follows an all-green frame, which a missed clear would
// leave showing.
TEST(SoftwareBackendTest, TheClearIsLeftOutOnlyUnderAnOpaqueCoverOfTheWholeLayout) {
    SoftwareBackend b(Size{1000, 960});  // wider than the layout: bars at both sides
    DrawList green;
    green.addRect({-100, -100, 1300, 2200}, kGreen);
    const Rect all{0, 0, 1080, 1920};
    struct Case {
        const char* name;
        std::function<void(DrawList&)> fill;
        Rgba centre;  // at the middle of the layout
        Rgba corner;  // near the layout's top-left corner
    } cases[] = {
        {"opaque cover", [&](DrawList& l) { l.addRect(all, kRed); }, kRed, kRed},
        {"see-through cover",
         [&](DrawList& l) {
             l.addRect(all, Rgba{255, 0, 0, 128});
         },
         Rgba{128, 0, 127, 255}, Rgba{128, 0, 127, 255}},
        {"clipped cover",
         [&](DrawList& l) {
             l.pushClip({200, 200, 680, 1520});
             l.addRect(all, kRed);
             l.popClip();
         },
         kRed, kBlue},
        {"turned cover",
         [&](DrawList& l) {
             l.addRotated({540, 960}, 1080, 1920, 2.0f, {0.5f, 0.5f}, 0, kRed);
         },
         kRed, kBlue},
        {"smaller quad first, then a cover",
         [&](DrawList& l) {
             l.addRect({500, 900, 80, 80}, kYellow);
             l.addRect(all, Rgba{255, 0, 0, 128});
         },
         Rgba{255, 128, 0, 255}, Rgba{128, 0, 127, 255}},
    };
    for (const Case& c : cases) {
        b.setClearColor(kBlack);
        b.beginFrame();
        b.submit(green);
        b.endFrame();
        DrawList list;
        c.fill(list);
        b.setClearColor(kBlue);
        b.beginFrame();
        b.submit(list);
        b.endFrame();
        // The layout is 540 x 960 pixels here, from x 230 to 770.
        EXPECT_TRUE(near(b.pixel(500, 480), c.centre)) << c.name << ": " << str(b.pixel(500, 480));
        EXPECT_TRUE(near(b.pixel(232, 2), c.corner)) << c.name << ": " << str(b.pixel(232, 2));
        EXPECT_TRUE(near(b.pixel(100, 480), kBlue)) << c.name << ": " << str(b.pixel(100, 480));
        EXPECT_TRUE(near(b.pixel(900, 480), kBlue)) << c.name << ": " << str(b.pixel(900, 480));
    }
}

// ---- pictures -----------------------------------------------------------------------------------

using testsupport::bytes;
using MapSource = testsupport::MapAssetSource;

TEST(TextureCacheTest, LoadsSvgAtAskedSizesAndFallsBackForMissingOrBroken) {
    MapSource src;
    src.files["pics/dot.svg"] = bytes(
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
        "<rect width='20' height='10' fill='#ff0000'/></svg>");
    src.files["pics/broken.png"] = bytes("not a png at all");
    TextureCache cache(&src);
    engine::LogCapture log;

    const Image* native = cache.image("pics/dot.svg");
    EXPECT_FALSE(native->placeholder);
    EXPECT_EQ(native->width, 20);
    EXPECT_EQ(native->height, 10);
    const Image* big = cache.image("pics/dot", 200, 100);  // no extension: .png, then .svg
    EXPECT_FALSE(big->placeholder);
    EXPECT_EQ(big->width, 200);
    EXPECT_NE(big->id, native->id);
    const uint8_t* p = static_cast<uint8_t*>(cache.surface(big->id)->pixels);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);

    const Image* missing = cache.image("pics/none.png");
    EXPECT_TRUE(missing->placeholder);
    EXPECT_GT(missing->width, 0);
    const Image* again = cache.image("pics/none.png");
    EXPECT_EQ(again, missing);
    EXPECT_EQ(log.count(engine::LogKind::Error), 1u);  // logged once
    const Image* broken = cache.image("pics/broken.png");
    EXPECT_TRUE(broken->placeholder);
    EXPECT_TRUE(log.contains("cannot decode"));

    // Placeholders are magenta where they are not black.
    const uint8_t* m = static_cast<uint8_t*>(cache.surface(missing->id)->pixels);
    EXPECT_EQ(m[0], 255);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2], 255);

    const int reads = src.reads.load();
    cache.image("pics/dot.svg");
    cache.image("pics/dot", 200, 100);
    EXPECT_EQ(src.reads.load(), reads);  // cached: no second read
    EXPECT_EQ(cache.find(0), nullptr);
    EXPECT_EQ(cache.find(9999), nullptr);
}

TEST(TextureCacheTest, BuiltInContentFolderServesTheGamePictures) {
    TextureCache cache;
    const Image* coin = cache.image("ui/icons/coin.svg");
    EXPECT_FALSE(coin->placeholder);
    EXPECT_GT(coin->width, 0);
}

TEST(FolderAssetSourceTest, RefusesNamesThatLeaveTheFolder) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"ui/icons/coin.svg", true}, {"a..b/c.png", true},  {"..", false},
        {"../etc/passwd", false},    {"ui/../../x", false}, {"/etc/passwd", false},
        {"ui\\..\\x", false},        {"", false},           {"ui/..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderAssetSource::isSafeName(c.name), c.safe) << c.name;
    FolderAssetSource src(CATS_CONTENT_DIR "/ui");
    std::vector<uint8_t> out;
    EXPECT_TRUE(src.read("icons/coin.svg", out));
    EXPECT_FALSE(out.empty());
    EXPECT_FALSE(src.read("../README.md", out));
}

// ---- text layout --------------------------------------------------------------------------------

TEST(TextLayoutTest, WrapsAtSpacesAnyCjkCharacterAndNewlines) {
    ASSERT_TRUE(FontCache::instance().available());
    TextStyle st;
    st.size = 40;
    auto lines = [&](std::string_view s, float maxWidth) {
        TextLayout l;
        FontCache::instance().layout(s, st, maxWidth, 0, l);
        std::vector<std::string> out;
        for (const TextLine& line : l.lines) out.emplace_back(s.substr(line.begin, line.length));
        return out;
    };
    const float w = FontCache::instance().advance(U'猫', 40, false);
    using V = std::vector<std::string>;
    EXPECT_EQ(lines("one two three", 0), (V{"one two three"}));
    EXPECT_EQ(lines("one\ntwo", 0), (V{"one", "two"}));
    EXPECT_EQ(lines("猫猫猫猫猫猫", w * 2.5f), (V{"猫猫", "猫猫", "猫猫"}));
    const float word = FontCache::instance().advance('a', 40, false) * 5.5f;
    EXPECT_EQ(lines("aaaa bbbb cccc", word), (V{"aaaa", "bbbb", "cccc"}));
    // A word longer than the line breaks inside it rather than overflowing.
    EXPECT_EQ(lines("aaaaaaaaaa", word).size(), 2u);
    // Closing punctuation stays on the line it closes.
    EXPECT_EQ(lines("猫猫？", w * 2.5f), (V{"猫猫？"}));
    EXPECT_EQ(lines("猫猫猫", w * 2.5f), (V{"猫猫", "猫"}));
    EXPECT_TRUE(lines("", 100).empty());
    // A word joiner keeps the two characters around it on one line: the word moves down whole,
    // and the joiner itself takes no room.
    const std::string run = "开始跑\u2060酷吧";
    EXPECT_EQ(lines("开始跑酷吧", w * 3.5f), (V{"开始跑", "酷吧"}));
    EXPECT_EQ(lines(run, w * 3.5f), (V{"开始", "跑\u2060酷吧"}));
    EXPECT_EQ(lines(run, w * 5.5f), (V{run}));
    EXPECT_EQ(lines("合成成功！点这里开始第一次跑\u2060酷吧！", w * 14.2f),
              (V{"合成成功！点这里开始第一次", "跑\u2060酷吧！"}));
    EXPECT_EQ(lines("one two跑\u2060酷", w * 4.2f).back(), "跑\u2060酷");
    TextLayout joinedWidth;
    FontCache::instance().layout("跑\u2060酷", st, 0, 0, joinedWidth);
    EXPECT_FLOAT_EQ(joinedWidth.width, 2 * w);

    TextLayout l;
    FontCache::instance().layout("aaaa bbbb cccc", st, word, 0, l);
    EXPECT_FLOAT_EQ(l.height, 3 * l.lineHeight);
    EXPECT_LE(l.width, word);
    st.wrap = false;
    FontCache::instance().layout("aaaa bbbb cccc", st, word, 0, l);
    EXPECT_EQ(l.lines.size(), 1u);
}

TEST(TextLayoutTest, BestFitPicksTheLargestSizeThatFits) {
    TextStyle st;
    st.bestFit = true;
    st.minSize = 10;
    st.maxSize = 100;
    st.wrap = false;
    TextLayout l;
    FontCache::instance().layout("Cats and more cats", st, 300, 200, l);
    EXPECT_LE(l.width, 300.0f);
    EXPECT_LT(l.fontSize, 100.0f);
    EXPECT_GE(l.fontSize, 10.0f);
    TextLayout bigger;
    TextStyle fixed = st;
    fixed.bestFit = false;
    fixed.size = l.fontSize + 1;
    FontCache::instance().layout("Cats and more cats", fixed, 300, 200, bigger);
    EXPECT_GT(bigger.width, 300.0f);  // one size up no longer fits
    // Nothing fits: the smallest size, overflowing.
    FontCache::instance().layout("Cats and more cats", st, 5, 200, l);
    EXPECT_FLOAT_EQ(l.fontSize, 10.0f);
}

namespace {

// Where ink (alpha > 0) lies in a glyph surface, in the surface's pixels.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};

uint8_t alphaAt(const SDL_Surface* s, int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
    const uint32_t p =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
    return static_cast<uint8_t>((p & s->format->Amask) >> s->format->Ashift);
}

Ink inkOf(const SDL_Surface* s) {
    Ink k;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alphaAt(s, x, y)) {
                k.left = std::min(k.left, x), k.right = std::max(k.right, x);
                k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
            }
    return k;
}

// The glyph's box as FreeType itself measures the (stroked) outline's exact extent: whole pixels,
// y up from the baseline, right and top exclusive.
FT_BBox freeTypeBox(FT_Library lib, const std::string& path, char32_t cp, int size, int outline) {
    FT_Face face = nullptr;
    FT_BBox box{};
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return box;
    FT_Set_Char_Size(face, 0, size * 64, 0, 0);
    FT_Glyph glyph = nullptr;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, cp), FT_LOAD_DEFAULT) == 0 &&
        FT_Get_Glyph(face->glyph, &glyph) == 0) {
        if (outline > 0) {
            FT_Stroker stroker;
            FT_Stroker_New(lib, &stroker);
            FT_Stroker_Set(stroker, outline * 64, FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            FT_Glyph_Stroke(&glyph, stroker, 1);
            FT_Stroker_Done(stroker);
        }
        if (glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
            FT_Outline_Get_BBox(&reinterpret_cast<FT_OutlineGlyph>(glyph)->outline, &box) == 0)
            box = {box.xMin >> 6, box.yMin >> 6, (box.xMax + 63) >> 6, (box.yMax + 63) >> 6};
        FT_Done_Glyph(glyph);
    }
    FT_Done_Face(face);
    return box;
}

// An ink edge on the box's edge, or one pixel in from it (`inward` is the direction).
bool edgeAt(int ink, int box, int inward) {
    return ink == box || ink == box + inward;
}

}  // namespace

// Descenders reach below the main face's descent metric. Glyphs used to come in SDL_ttf's
// line-box surfaces, where such ink ran to the last row (so, drawn scaled, it ended flat) and an
// outline ring sat one outline width too high, none of it left below a descender. Every glyph
// must keep its whole ink with a clear pixel on each side, and SDL_ttf's pixels must stay on
// SDL_ttf's baseline.
TEST(FontCacheTest, GlyphsKeepAllTheirInkWhereSdlTtfPutsIt) {
    FontCache fonts;
    ASSERT_TRUE(fonts.available());
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    const auto& paths = FontCache::fontPaths();
    TTF_Font* mainFont = TTF_OpenFont(paths[0].c_str(), 12);
    ASSERT_NE(mainFont, nullptr);
    const char32_t letters[] = {'g', 'p', 'y', 'j', 'Q', U'猫', U'ộ', U'♔'};  // ♔: the fallback's
    for (int size : {12, 21, 23, 30, 40, 61}) {
        for (char32_t cp : letters) {
            const bool fallback = !TTF_GlyphIsProvided32(mainFont, cp);
            const std::string& path = paths[fallback ? 1 : 0];
            for (const auto& [outline, bold] :
                 {std::pair{0, false}, {0, true}, {3, false}, {3, true}, {1, false}}) {
                SCOPED_TRACE("code point " + std::to_string(cp) + " size " + std::to_string(size) +
                             " outline " + std::to_string(outline) + (bold ? " bold" : ""));
                const Glyph* g = fonts.glyph(cp, size, outline, bold);
                ASSERT_TRUE(g && g->surface);
                const SDL_Surface* s = g->surface;
                const Ink ink = inkOf(s);
                ASSERT_TRUE(ink.any());
                EXPECT_GT(ink.top, 0);
                EXPECT_LT(ink.bottom, s->h - 1);  // a clear row below the descender
                EXPECT_GT(ink.left, 0);
                EXPECT_LT(ink.right, s->w - 1);

                // In line coordinates (pen at 0, line top at 0, baseline at the main ascent) the
                // ink fills FreeType's box of the glyph, bold one tenth of the size wider. A box's
                // outermost pixel may hold only a sliver of outline too thin to show.
                const int baseline = static_cast<int>(fonts.ascent(size));
                const FT_BBox box = freeTypeBox(lib, path, cp, size, outline);
                const int overhang = bold ? size / 10 : 0;
                EXPECT_PRED3(edgeAt, ink.top + g->offsetY, baseline - box.yMax, 1);
                EXPECT_PRED3(edgeAt, ink.bottom + g->offsetY, baseline - box.yMin - 1, -1);
                EXPECT_PRED3(edgeAt, ink.left + g->offsetX, box.xMin, 1);
                EXPECT_PRED3(edgeAt, ink.right + g->offsetX, box.xMax - 1 + overhang, -1);

                // SDL_ttf's own surface of the glyph: pen and baseline sit `outline` in from its
                // top left, further where the glyph pokes out left of the pen or above the
                // ascent. Every pixel it has is the same and in the same place here.
                TTF_Font* plain = TTF_OpenFont(path.c_str(), size);
                TTF_Font* styled = TTF_OpenFont(path.c_str(), size);
                ASSERT_TRUE(plain && styled);
                if (bold) TTF_SetFontStyle(plain, TTF_STYLE_BOLD);
                if (bold) TTF_SetFontStyle(styled, TTF_STYLE_BOLD);
                if (outline) TTF_SetFontOutline(styled, outline);
                int minx = 0, maxx, miny, maxy = 0, adv;
                TTF_GlyphMetrics32(plain, cp, &minx, &maxx, &miny, &maxy, &adv);
                const int ascent = TTF_FontAscent(plain);
                SDL_Surface* raw =
                    TTF_RenderGlyph32_Blended(styled, cp, SDL_Color{255, 255, 255, 255});
                ASSERT_NE(raw, nullptr);
                SDL_Surface* ref = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
                const int penX = outline + std::max(0, -minx);
                const int baseY = outline + std::max(0, maxy - ascent) + ascent;
                int differing = 0;
                for (int y = 0; y < ref->h; ++y)
                    for (int x = 0; x < ref->w; ++x)
                        differing +=
                            alphaAt(ref, x, y) !=
                            alphaAt(s, x - penX - g->offsetX, y - baseY + baseline - g->offsetY);
                EXPECT_EQ(differing, 0);
                SDL_FreeSurface(ref);
                SDL_FreeSurface(raw);
                TTF_CloseFont(styled);
                TTF_CloseFont(plain);
            }
        }
    }
    TTF_CloseFont(mainFont);
    FT_Done_FreeType(lib);
}

// Same size, placement and pixels.
void expectSameGlyph(const Glyph* a, const Glyph* b) {
    ASSERT_TRUE(a && b && a->surface && b->surface);
    EXPECT_EQ(a->offsetX, b->offsetX);
    EXPECT_EQ(a->offsetY, b->offsetY);
    EXPECT_EQ(a->advance, b->advance);
    ASSERT_EQ(a->surface->w, b->surface->w);
    ASSERT_EQ(a->surface->h, b->surface->h);
    bool same = true;
    for (int y = 0; y < a->surface->h && same; ++y)
        same = std::memcmp(static_cast<const uint8_t*>(a->surface->pixels) + y * a->surface->pitch,
                           static_cast<const uint8_t*>(b->surface->pixels) + y * b->surface->pitch,
                           static_cast<size_t>(a->surface->w) * 4) == 0;
    EXPECT_TRUE(same);
}

// Every size of a face shares one open font: asking sizes in turn must give what a font opened at
// that one size gives (metrics, placement and pixels), also outlined, bold and from the fallback.
TEST(FontCacheTest, SizesSharingAnOpenFontMatchAFontOpenedAtThatSize) {
    FontCache shared;
    ASSERT_TRUE(shared.available());
    const int sizes[] = {40, 21, 56, 21, 36, 12, 40};
    const char32_t letters[] = {'g', U'猫', U'ộ', U'♔'};  // the last only in the fallback file
    for (int round = 0; round < 2; ++round) {  // the second round reads everything cached
        for (int size : sizes) {
            FontCache alone;  // opens its files at this size only
            ASSERT_TRUE(alone.available());
            SCOPED_TRACE("size " + std::to_string(size));
            EXPECT_EQ(shared.lineHeight(size), alone.lineHeight(size));
            EXPECT_EQ(shared.ascent(size), alone.ascent(size));
            for (char32_t cp : letters) {
                for (const auto& [outline, bold] : {std::pair{0, false}, {0, true}, {3, true}}) {
                    SCOPED_TRACE("code point " + std::to_string(cp) + " outline " +
                                 std::to_string(outline) + (bold ? " bold" : ""));
                    EXPECT_EQ(shared.advance(cp, size, bold), alone.advance(cp, size, bold));
                    expectSameGlyph(shared.glyph(cp, size, outline, bold),
                                    alone.glyph(cp, size, outline, bold));
                }
            }
        }
    }
}

TEST(FontCacheTest, GlyphsFromTheWorkerAreTheOnesTheFrameWouldHaveMade) {
    FontCache sync;
    ASSERT_TRUE(sync.available());
    struct Ask {
        char32_t cp;
        int size, outline;
        bool bold;
    } asks[] = {{'g', 61, 0, false}, {U'猫', 61, 3, true}, {U'♔', 33, 0, true},
                {'g', 33, 2, false}, {'y', 21, 3, false},  {U'♔', 21, 3, false}};
    {
        FontCache fonts;
        fonts.setAsync(true);
        for (const Ask& a : asks)
            EXPECT_EQ(fonts.glyphIfReady(a.cp, a.size, a.outline, a.bold), nullptr);
        // Asked again, it is not queued again (the worker may have made it meanwhile).
        const size_t queued = fonts.pending();
        (void)fonts.glyphIfReady('g', 61, 0, false);
        EXPECT_LE(fonts.pending(), queued);
        EXPECT_LE(queued, std::size(asks));
        // A blank has no pixels to wait for.
        EXPECT_NE(fonts.glyphIfReady(' ', 61, 0, false), nullptr);
        for (int i = 0; i < 5000 && fonts.pending() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(fonts.pending(), 0u);
        for (const Ask& a : asks) {
            const Glyph* g = fonts.glyphIfReady(a.cp, a.size, a.outline, a.bold);
            expectSameGlyph(g, sync.glyph(a.cp, a.size, a.outline, a.bold));
            EXPECT_EQ(fonts.glyph(a.cp, a.size, a.outline, a.bold), g);  // the same entry
        }
    }
    // Going away with work still queued stops the worker cleanly.
    FontCache busy;
    busy.setAsync(true);
    for (int size = 20; size < 80; ++size) (void)busy.glyphIfReady(U'猫', size, 3, true);
}

// ---- window -------------------------------------------------------------------------------------
// On SDL's offscreen video driver, so no display is needed and none is disturbed.

namespace {

// SDL's renderer rather than the GPU's, on a plain framebuffer: the same drawing code, without
// loading GL drivers into the test (what they keep at exit reads as leaks to the sanitizer).
class WindowFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    }
    static WindowBackend::Options options() {
        WindowBackend::Options o;
        o.softwareRenderer = true;
        return o;
    }
};

Rgba pngPixel(SDL_Surface* png, int x, int y) {
    const uint8_t* p = static_cast<uint8_t*>(png->pixels) + y * png->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST_F(WindowFrame, DrawsTheLayoutScaledIntoTheWindowAndReadsItBack) {
    WindowBackend window(options());
    if (!window.ok()) GTEST_SKIP() << "SDL has no offscreen video driver here";
    EXPECT_EQ(window.outputSize(), (Size{540, 960}));
    DrawList list;
    list.addRect({0, 0, 1080, 1920}, kBlue);
    list.addRect({0, 0, 540, 960}, kRed);  // the top-left quarter of the layout
    list.addRotated({810, 1440}, 200, 200, 30.0f, {0.5f, 0.5f}, 0, kGreen);
    window.beginFrame();
    window.submit(list);
    const std::string path =
        (std::filesystem::temp_directory_path() / "cats_render_window_shot.png").string();
    ASSERT_TRUE(window.screenshot(path));
    window.endFrame();
    EXPECT_EQ(window.stats().quads, 3);

    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* png = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    EXPECT_EQ(png->w, 540);
    EXPECT_TRUE(near(pngPixel(png, 100, 100), kRed, 8)) << str(pngPixel(png, 100, 100));
    EXPECT_TRUE(near(pngPixel(png, 400, 300), kBlue, 8)) << str(pngPixel(png, 400, 300));
    EXPECT_TRUE(near(pngPixel(png, 405, 720), kGreen, 8)) << str(pngPixel(png, 405, 720));
    SDL_FreeSurface(png);
    std::filesystem::remove(path);
}

// The icon's picture may come later with the content: until it can be read the window asks
// again; then it is the content's picture at icon size, not the placeholder.
TEST_F(WindowFrame, TheIconWaitsForItsPictureThenShowsIt) {
    WindowBackend window(options());
    if (!window.ok()) GTEST_SKIP() << "SDL has no offscreen video driver here";
    EXPECT_FALSE(window.setIcon("ui/loading/no_such_logo.svg"));
    EXPECT_TRUE(window.setIcon(""));
    ASSERT_TRUE(window.setIcon("ui/loading/logo.svg"));
    const Image* icon = TextureCache::instance().image("ui/loading/logo.svg", 128, 128);
    EXPECT_FALSE(icon->placeholder);
    EXPECT_EQ(icon->width, 128);
}

TEST_F(WindowFrame, CornerColoursAndClippedTextsInTheWindow) {
    WindowBackend window(options());
    if (!window.ok()) GTEST_SKIP() << "SDL has no offscreen video driver here";
    DrawList list;
    list.addRect({0, 0, 1080, 1920}, kBlack);
    Quad q;
    q.p[0] = {0, 1000}, q.p[1] = {400, 1000}, q.p[2] = {400, 1400}, q.p[3] = {0, 1400};
    q.setCornerColors(kRed, kRed, kBlue, kBlue);
    list.addQuad(q);
    TextStyle style;
    style.size = 120;
    list.pushClip({100, 100, 300, 60});
    list.addText("WWWWWWWWWW", style, {0, 60, 1080, 200});
    list.popClip();
    window.beginFrame();
    window.submit(list);
    const std::string path =
        (std::filesystem::temp_directory_path() / "cats_render_window_clip.png").string();
    ASSERT_TRUE(window.screenshot(path));
    window.endFrame();
    SDL_Surface* raw = IMG_Load(path.c_str());
    ASSERT_NE(raw, nullptr);
    SDL_Surface* png = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    std::filesystem::remove(path);
    // Half the layout's size: the gradient spans y 500..700, the clip x 50..200, y 50..80.
    EXPECT_TRUE(near(pngPixel(png, 100, 502), kRed, 10)) << str(pngPixel(png, 100, 502));
    EXPECT_TRUE(near(pngPixel(png, 100, 600), Rgba{128, 0, 127, 255}, 10))
        << str(pngPixel(png, 100, 600));
    EXPECT_TRUE(near(pngPixel(png, 100, 698), kBlue, 10)) << str(pngPixel(png, 100, 698));
    int inside = 0, outside = 0;
    for (int y = 20; y < 140; ++y)
        for (int x = 0; x < 540; ++x) {
            const bool lit = !near(pngPixel(png, x, y), kBlack, 8);
            const bool in = x >= 50 && x < 200 && y >= 50 && y < 80;
            (in ? inside : outside) += lit ? 1 : 0;
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
    SDL_FreeSurface(png);
}

TEST_F(WindowFrame, InputArrivesInLayoutCoordinates) {
    WindowBackend window(options());
    if (!window.ok()) GTEST_SKIP() << "SDL has no offscreen video driver here";
    std::vector<InputEvent> events;
    window.pollEvents(events);  // whatever the window sent on opening
    events.clear();

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.windowID = window.windowId();
    e.button.x = 270;
    e.button.y = 480;
    SDL_PushEvent(&e);
    e.button.which = SDL_TOUCH_MOUSEID;  // SDL's mouse copy of a touch: skipped
    SDL_PushEvent(&e);
    SDL_Event f{};
    f.type = SDL_FINGERUP;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.75f;
    f.tfinger.fingerId = 3;
    f.tfinger.windowID = window.windowId();
    SDL_PushEvent(&f);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&k);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    window.pollEvents(events);

    std::vector<InputEvent> got;
    for (const InputEvent& ev : events)
        if (ev.type != InputEvent::Type::PointerMove && ev.type != InputEvent::Type::Resize)
            got.push_back(ev);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].type, InputEvent::Type::PointerDown);
    EXPECT_NEAR(got[0].pos.x, 540.0f, 2.0f);
    EXPECT_NEAR(got[0].pos.y, 960.0f, 2.0f);
    EXPECT_EQ(got[0].pointerId, 0);
    EXPECT_EQ(got[1].type, InputEvent::Type::PointerUp);
    EXPECT_NEAR(got[1].pos.x, 270.0f, 2.0f);
    EXPECT_NEAR(got[1].pos.y, 1440.0f, 2.0f);
    EXPECT_EQ(got[1].pointerId, 4);
    EXPECT_EQ(got[2].type, InputEvent::Type::Key);
    EXPECT_EQ(got[2].key, SDLK_ESCAPE);
    EXPECT_TRUE(got[2].down);
    EXPECT_EQ(got[3].type, InputEvent::Type::Quit);

    // A wider window letterboxes: the layout is centred, 460 points of bars in all.
    SDL_SetWindowSize(SDL_GetWindowFromID(window.windowId()), 1000, 960);
    window.pollEvents(events);
    window.beginFrame();
    window.endFrame();
    if (window.outputSize() != (Size{1000, 960})) GTEST_SKIP() << "the driver kept its size";
    const Point centre = window.toLayout(500, 480), corner = window.toLayout(230, 0);
    EXPECT_NEAR(centre.x, 540.0f, 1.0f);
    EXPECT_NEAR(centre.y, 960.0f, 1.0f);
    EXPECT_NEAR(corner.x, 0.0f, 1.0f);
    EXPECT_NEAR(corner.y, 0.0f, 1.0f);
}

TEST_F(WindowFrame, FocusAndMinimiseReportTheApplicationPausedOncePerChange) {
    WindowBackend window(options());
    if (!window.ok()) GTEST_SKIP() << "SDL has no offscreen video driver here";
    std::vector<InputEvent> drained;
    window.pollEvents(drained);  // whatever the driver sent on opening
    const auto push = [&](Uint8 what, uint32_t windowId) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = windowId;
        SDL_PushEvent(&e);
    };
    struct Step {
        Uint8 event;
        int pauses;  // -1: none, 0: back, 1: paused
    };
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, 1},   {SDL_WINDOWEVENT_MINIMIZED, -1},  // already paused
        {SDL_WINDOWEVENT_RESTORED, -1},                                      // still without focus
        {SDL_WINDOWEVENT_FOCUS_GAINED, 0}, {SDL_WINDOWEVENT_MINIMIZED, 1},
        {SDL_WINDOWEVENT_RESTORED, 0},     {SDL_WINDOWEVENT_FOCUS_GAINED, -1},  // never lost
    };
    for (const Step& s : steps) {
        push(s.event, window.windowId());
        push(SDL_WINDOWEVENT_FOCUS_LOST, window.windowId() + 1000);  // another window's
        std::vector<InputEvent> out;
        window.pollEvents(out);
        std::erase_if(out, [](const InputEvent& e) { return e.type != InputEvent::Type::Pause; });
        if (s.pauses < 0) {
            EXPECT_TRUE(out.empty()) << int(s.event);
        } else {
            ASSERT_EQ(out.size(), 1u) << int(s.event);
            EXPECT_EQ(out[0].down, s.pauses == 1) << int(s.event);
        }
    }
}
