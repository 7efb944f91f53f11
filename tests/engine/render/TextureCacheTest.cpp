// Tests engine/render/TextureCache.h: sized pictures rasterised on the worker (null until
// ready, one read, placeholders for broken pictures) and images made at their drawn size in
// output pixels, through the scales above them.
#include "engine/render/TextureCache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/render/AssetSource.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Template.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/MapAssetSource.h"

namespace {

using engine::render::Image;
using engine::render::TextureCache;

using MapSource = testsupport::MapAssetSource;
using testsupport::bytes;

const char* kRed =
    "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
    "<rect width='20' height='10' fill='#ff0000'/></svg>";

// Asks until the worker has answered, bounded.
const Image* waitFor(TextureCache& cache, const char* name, int w, int h) {
    for (int i = 0; i < 2000; ++i) {
        if (const Image* img = cache.imageAsync(name, w, h)) return img;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

TEST(TextureCacheAsync, SizedPicturesComeFromTheWorkerReadOnceAndBrokenOnesAsPlaceholders) {
    MapSource src;
    src.files["pics/red.svg"] = bytes(kRed);
    src.files["pics/broken.svg"] = bytes("<svg xmlns='http://www.w3.org/2000/svg' width='0'");
    TextureCache cache(&src);
    cache.setAsync(true);
    engine::LogCapture log;

    // The first ask queues and answers null; the frame goes on with what it had.
    EXPECT_EQ(cache.imageAsync("pics/red.svg", 400, 200), nullptr);
    EXPECT_EQ(cache.imageAsync("pics/red.svg", 400, 200), nullptr);  // not queued twice
    const Image* big = waitFor(cache, "pics/red.svg", 400, 200);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(big->placeholder);
    EXPECT_EQ(big->width, 400);
    EXPECT_EQ(big->height, 200);
    const auto* p = static_cast<const uint8_t*>(cache.surface(big->id)->pixels);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 255);
    EXPECT_TRUE(big->opaque);
    EXPECT_EQ(cache.pending(), 0u);
    EXPECT_EQ(src.reads.load(), 1);
    // The same entry as a synchronous ask for that size.
    EXPECT_EQ(cache.image("pics/red.svg", 400, 200), big);
    EXPECT_EQ(src.reads.load(), 1);

    const Image* broken = waitFor(cache, "pics/broken.svg", 64, 64);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->placeholder);
    // A missing picture is answered at once, as a placeholder, without a job.
    const Image* missing = cache.imageAsync("pics/none.svg", 64, 64);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->placeholder);
    EXPECT_EQ(cache.pending(), 0u);

    // Synchronous mode answers at once.
    TextureCache sync(&src);
    const Image* now = sync.imageAsync("pics/red.svg", 40, 20);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->width, 40);
}

TEST(TextureCacheAsync, ManyJobsAtOnceAllArrive) {
    MapSource src;
    src.files["pics/red.svg"] = bytes(kRed);
    TextureCache cache(&src);
    cache.setAsync(true);
    for (int h = 8; h < 48; ++h) (void)cache.imageAsync("pics/red.svg", 2 * h, h);
    for (int h = 8; h < 48; ++h) {
        const Image* img = waitFor(cache, "pics/red.svg", 2 * h, h);
        ASSERT_NE(img, nullptr) << h;
        EXPECT_EQ(img->width, 2 * h);
        EXPECT_EQ(img->height, h);
    }
    EXPECT_EQ(cache.pending(), 0u);
}

// An image drawn 400 x 200 layout units in an output of half the pixels, inside a panel at
// 0.5 scale, is made at 100 x 50 pixels; the frames before the worker answers draw the
// picture's own size.
TEST(TextureCacheAsync, ImagesAreMadeAtTheirDrawnSizeInOutputPixels) {
    MapSource src;
    src.files["pics/red.svg"] = bytes(kRed);
    engine::render::setDefaultAssetSource(&src);
    auto& cache = TextureCache::instance();
    cache.setAsync(true);
    cache.setPixelScale(0.5f);
    engine::ui::Screen::setResolution(1080, 1920);
    {
        engine::Engine engine;
        engine::ui::TemplateLibrary templates;
        auto tpl = templates.add("Test/Red", R"({"name": "Root", "components": [{"type": "Canvas"}],
          "children": [{"name": "Panel", "scale": [0.5, 0.5, 1], "children": [
            {"name": "Pic", "rect": {"size": [400, 200]},
             "components": [{"type": "Image", "sprite": "pics/red.svg"}]}]}]})");
        ASSERT_TRUE(tpl);
        engine::GameObject* root = tpl->instantiate(nullptr);
        ASSERT_NE(root, nullptr);
        auto* image =
            root->transform().find("Panel/Pic")->gameObject().getComponent<engine::ui::Image>();
        ASSERT_NE(image, nullptr);
        auto drawnId = [&] {
            engine::render::DrawList list;
            engine::ui::UiSystem::of(engine).buildDrawList(list);
            EXPECT_EQ(list.quads().size(), 1u);
            return list.quads().empty() ? 0 : list.quads()[0].image;
        };
        const Image* native = cache.image("pics/red.svg");
        // Two frames at the same size make it steady; until the worker answers, the picture's own
        // size.
        EXPECT_EQ(drawnId(), native->id);
        const Image* sized = nullptr;
        for (int i = 0; i < 2000 && !sized; ++i) {
            const auto id = drawnId();
            if (id != native->id)
                sized = cache.find(id);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(sized, nullptr);
        EXPECT_EQ(sized->width, 100);
        EXPECT_EQ(sized->height, 50);
    }
    cache.setAsync(false);
    cache.setPixelScale(1.0f);
    engine::render::setDefaultAssetSource(nullptr);
}

// ---- the same pixels every time -----------------------------------------------------------------

// Leaves `fill` in the stack below the caller, where the picture's decoding runs next.
__attribute__((noinline)) void dirtyStack(int fill) {
    volatile char junk[1 << 18];
    std::memset(const_cast<char*>(junk), fill, sizeof junk);
}

// A hash of the picture's pixels, decoded by a fresh cache after the stack was dirtied.
__attribute__((noinline)) uint64_t decodedAfter(const engine::render::IAssetSource& src,
                                                const std::string& name, int fill) {
    dirtyStack(fill);
    TextureCache cache(&src);
    const Image* img = cache.image(name);
    SDL_Surface* s = img ? cache.surface(img->id) : nullptr;
    if (!s) return 0;
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w * 4; ++x) h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

// A picture whose rasterising reads memory it never wrote (the SVG reader does so for some
// dashed strokes) came out different from run to run: a headless screenshot then showed a bright
// bar across the buy button now and then. Every picture of the game must decode alike.
TEST(TextureCacheContent, EveryPictureOfTheGameDecodesToTheSamePixelsWhateverMemoryItMeets) {
    const std::filesystem::path root = std::filesystem::path(CATS_SOURCE_DIR) / "content";
    engine::render::FolderAssetSource src(root.string());
    int pictures = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".svg") continue;
        const std::string name = std::filesystem::relative(e.path(), root).generic_string();
        const uint64_t first = decodedAfter(src, name, 0x00);
        ASSERT_NE(first, 0u) << name;
        for (int fill : {0x33, 0xff}) EXPECT_EQ(decodedAfter(src, name, fill), first) << name;
        ++pictures;
    }
    EXPECT_GT(pictures, 100);
}

}  // namespace
