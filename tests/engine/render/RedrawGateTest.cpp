// Tests engine/render/RedrawGate.h: which window frames are drawn, and that what is on screen is
// never more than the tolerance away from the frame the game has built.
#include "engine/render/RedrawGate.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/AssetSource.h"
#include "engine/render/TextureCache.h"
#include "tests/support/MapAssetSource.h"

using namespace engine::render;

namespace {

// Fills one opaque colour in which only red varies, so 200, 90 and 201 give three distinguishable
// pictures. The callers pass the surface straight to the cache and do not free it.
SDL_Surface* filled(int w, int h, Uint8 r) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, 10, 10, 255));
    return s;
}

// A small frame: a picture, a solid quad, a clipped text.
struct Scene {
    // 0 means no picture, which makes the quad a solid one in the tint colour.
    ImageId picture = 0;
    Rect at{100, 200, 300, 150};
    Rgba tint = kWhite;
    std::string caption = "+240";
    // Covers the whole 1080 x 1920 layout, so it cuts nothing off until a case shrinks it.
    Rect clip{0, 0, 1080, 1920};
    bool extra = false;

    // Clears first so that one list can be rebuilt again and again; an unchanged scene then gives
    // the same entries in the same order. The extra quad goes last, leaving the entries before it
    // where they were.
    void build(DrawList& list) const {
        list.clear();
        list.addRect(at, tint, picture);
        list.addRect({500, 500, 80, 80}, Rgba{0, 0, 255, 255});
        list.pushClip(clip);
        TextStyle style;
        list.addText(caption, style, {50, 50, 400, 60});
        list.popClip();
        if (extra) list.addRect({0, 0, 10, 10}, Rgba{255, 0, 0, 255});
    }
};

}  // namespace

TEST(RedrawGateTest, EveryVisibleChangeDrawsAndStillFramesDoNot) {
    auto& cache = TextureCache::instance();
    const ImageId a = cache.add("test/gate-a", filled(8, 8, 200))->id;
    const ImageId b = cache.add("test/gate-b", filled(8, 8, 90))->id;
    // At this scale a shift of 0.9 units is 0.45 px and must not draw, while 1.0 unit is exactly
    // 0.5 px and must.
    const float scale = 0.5f;  // a 540 x 960 window: half a pixel is one layout unit
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        bool draws;
    } cases[] = {
        {"nothing", [](Scene&) {}, false},
        {"moved less than half a pixel", [](Scene& s) { s.at.x += 0.9f; }, false},
        {"grown less than half a pixel", [](Scene& s) { s.at.w += 0.9f; }, false},
        {"moved half a pixel", [](Scene& s) { s.at.y -= 1.0f; }, true},
        {"another picture", [b](Scene& s) { s.picture = b; }, true},
        {"no picture", [](Scene& s) { s.picture = 0; }, true},
        {"see-through by one step", [](Scene& s) { s.tint.a = 254; }, true},
        {"another text", [](Scene& s) { s.caption = "+241"; }, true},
        {"clip moved", [](Scene& s) { s.clip.h -= 3; }, true},
        {"a quad more", [](Scene& s) { s.extra = true; }, true},
        {"new pixels for the same picture",
         [](Scene&) { TextureCache::instance().add("test/gate-a", filled(8, 8, 201)); }, true},
    };
    for (const Case& c : cases) {
        RedrawGate gate;
        Scene scene;
        scene.picture = a;
        DrawList list;
        scene.build(list);
        ASSERT_TRUE(gate.wants(list, scale)) << "the first frame always draws";
        // The last case changes the cache and not the scene, so the rebuilt list is identical and
        // the gate has to notice the new pixels by other means.
        c.change(scene);
        scene.build(list);
        EXPECT_EQ(gate.wants(list, scale), c.draws) << c.what;
        // Asking has an effect: a frame the gate accepted becomes the one it compares with, so the
        // same list is refused straight after.
        EXPECT_FALSE(gate.wants(list, scale)) << c.what << ", the same again";
    }
}

TEST(RedrawGateTest, SlowMotionDrawsEachVisibleStepAndTheScreenNeverLagsFurther) {
    RedrawGate gate;
    Scene scene;
    DrawList list;
    // The tolerance is in pixels; dividing by pixels per unit gives the layout units that the
    // positions below use.
    const float scale = 0.5f, tolerance = RedrawGate::kDefaultTolerance / scale;
    int drawn = 0;
    float shownX = 0;
    for (int frame = 0; frame < 100; ++frame) {
        scene.at.x = 100 + 0.13f * frame;  // 13 layout units over the run, 0.065 px a frame
        scene.build(list);
        if (gate.wants(list, scale)) {
            ++drawn;
            // Moves only on a drawn frame, so the lag adds up since the last draw. A gate that
            // compared neighbouring frames would see 0.065 px each time and let the screen fall
            // behind.
            shownX = scene.at.x;
        }
        EXPECT_LT(scene.at.x - shownX, tolerance) << "frame " << frame;
    }
    // The first frame, then about one per unit moved.
    EXPECT_GE(drawn, 12);
    // With a tolerance of one unit a draw comes every 8 frames (8 x 0.13 = 1.04): frames 0, 8, 16
    // up to 96, which is 13 draws.
    EXPECT_LE(drawn, 15);
}

TEST(RedrawGateTest, SizesOfOnePictureScalesAndLostScreensAndEveryFrameMode) {
    // The interface asks for a picture at the size it is drawn; a breathing cat changes size.
    testsupport::MapAssetSource src;
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
        "<rect width='20' height='10' fill='#ff0000'/></svg>";
    src.files["gate/red.svg"].assign(svg.begin(), svg.end());
    // The same bytes as the red file, so only the picture's identity can tell the two apart.
    src.files["gate/blue.svg"].assign(svg.begin(), svg.end());
    setDefaultAssetSource(&src);
    auto& cache = TextureCache::instance();
    const Image* own = cache.image("gate/red.svg");
    const Image* sized = cache.image("gate/red.svg", 40, 20);
    const Image* other = cache.image("gate/blue.svg", 40, 20);
    // Reset before the first ASSERT, which may leave the test early: the source is a local and the
    // default must not outlive it.
    setDefaultAssetSource(nullptr);
    ASSERT_NE(sized->id, own->id);
    EXPECT_EQ(sized->picture, own->id);

    RedrawGate gate;
    Scene scene;
    scene.picture = own->id;
    DrawList list;
    scene.build(list);
    ASSERT_TRUE(gate.wants(list, 0.5f));
    // The id in the list changes but the picture behind it does not, so comparing ids alone would
    // draw here.
    scene.picture = sized->id;
    scene.build(list);
    EXPECT_FALSE(gate.wants(list, 0.5f)) << "the same picture at another size";
    scene.picture = other->id;
    scene.build(list);
    EXPECT_TRUE(gate.wants(list, 0.5f)) << "another picture, the same pixels";
    // The list is the one just drawn; only the scale differs.
    EXPECT_TRUE(gate.wants(list, 1.0f)) << "another pixel scale";
    EXPECT_FALSE(gate.wants(list, 1.0f));
    gate.invalidate();
    EXPECT_TRUE(gate.wants(list, 1.0f)) << "after the window lost its picture";

    gate.setTolerance(0);
    scene.at.x += 0.01f;
    scene.build(list);
    EXPECT_TRUE(gate.wants(list, 1.0f)) << "tolerance 0: any move";
    // A negative tolerance turns the comparison off: the list stays unchanged from here on, yet
    // both calls want a draw.
    gate.setTolerance(-1);
    EXPECT_TRUE(gate.wants(list, 1.0f)) << "every frame";
    EXPECT_TRUE(gate.wants(list, 1.0f)) << "every frame";
}
