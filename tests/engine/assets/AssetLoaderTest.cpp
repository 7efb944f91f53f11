// Tests engine/assets/AssetLoader.h, PackageCache.h and Asset.h: reads off the main thread, the
// cache by hash, scenes made from a scene asset.
#include "engine/assets/AssetLoader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/Manifest.h"
#include "engine/assets/PackageWriter.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Template.h"
#include "tests/engine/prefs/TempFolder.h"
#include "tests/support/EngineOnClock.h"

using namespace engine::assets;

namespace {

// The tests build small packages with PackageWriter, hand them to AssetLoader as files in a
// temporary folder or as bytes, and check the requests that come back. A load call returns a
// request that may still be running, so the tests call waitIdle before they look at the result,
// except where an immediate answer is the point. The PackageCache tests skip the loader and derive
// their limits from byteSize() of real packages, so they hold whatever the file layout costs. The
// scene test needs a running engine, because the objects it looks up live in the engine's scenes.
std::filesystem::path writePackage(const std::filesystem::path& p, PackageWriter& w) {
    writeFileAtomically(p, w.bytes());
    return p;
}

// Blocks until the loader has nothing left to do, so callers can read package() and error()
// straight away. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
// returns a value.
std::shared_ptr<PackageRequest> loadNow(AssetLoader& loader, const std::string& address,
                                        const std::string& hash = {}) {
    auto r = loader.loadPackage(address, hash);
    loader.waitIdle();
    EXPECT_TRUE(r->isDone());
    return r;
}

}  // namespace

TEST(AssetLoaderTest, ReadsPackagesAndAssetsOffThreadAndTellsMissingFromForeign) {
    engine::testing::TempFolder dir;
    PackageWriter w;
    w.add("Assets/a.txt", AssetKind::Text, std::string_view("alpha"));
    writePackage(dir / "p", w);
    // This file exists and can be read but is no package, so it must set notAPackage(), while the
    // absent file "none" further down must not.
    writeFileAtomically(dir / "junk", {'n', 'o', 'p', 'e'});
    AssetLoader loader;

    auto ok = loadNow(loader, "file://" + (dir / "p").string());
    ASSERT_TRUE(ok->package());
    // The case differs from the name given to the writer, so the lookup has to ignore case.
    auto asset = loader.loadAsset(ok->package(), "assets/A.TXT", AssetKind::Text);
    loader.waitIdle();
    ASSERT_TRUE(asset->isDone());
    ASSERT_TRUE(asset->asset());
    EXPECT_EQ(asset->asset()->text(), "alpha");

    // Not in the index, or of another kind: answered at once.
    auto missing = loader.loadAsset(ok->package(), "Assets/b.txt", AssetKind::Text);
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->asset());
    EXPECT_FALSE(loader.loadAsset(ok->package(), "Assets/a.txt", AssetKind::Sprite)->asset());

    auto none = loadNow(loader, (dir / "none").string());
    EXPECT_FALSE(none->package());
    EXPECT_FALSE(none->notAPackage());
    EXPECT_NE(none->error().find("cannot open"), std::string::npos);
    auto junk = loadNow(loader, (dir / "junk").string());
    EXPECT_FALSE(junk->package());
    EXPECT_TRUE(junk->notAPackage());

    auto memory = loader.loadPackage(w.bytes());
    loader.waitIdle();
    ASSERT_TRUE(memory->package());
    EXPECT_EQ(memory->package()->origin(), "(memory)");
}

TEST(AssetLoaderTest, ASecondLoadUnderTheSameHashIsNotReadAgain) {
    engine::testing::TempFolder dir;
    PackageWriter w;
    w.add("Assets/a.txt", AssetKind::Text, std::string_view("alpha"));
    const auto file = writePackage(dir / "p", w).string();
    const std::string hash = md5Hex(w.bytes());
    AssetLoader loader;

    auto first = loadNow(loader, file, hash);
    EXPECT_FALSE(first->fromCache());
    // With the file gone, the next load can succeed only from the cache.
    std::filesystem::remove(file);
    auto second = loader.loadPackage(file, hash);
    // There is no waitIdle before this check: a cache hit has to be complete when loadPackage
    // returns.
    EXPECT_TRUE(second->isDone());
    EXPECT_TRUE(second->fromCache());
    EXPECT_EQ(second->package(), first->package());
    // Another hash means other content: it is read, and the file is gone.
    EXPECT_FALSE(loadNow(loader, file, std::string(32, '0'))->package());
    // The variable first still holds the package, so this also shows that a live package elsewhere
    // does not count as a hit once the cache is cleared.
    loader.cache().clear();
    EXPECT_FALSE(loadNow(loader, file, hash)->package());
}

TEST(PackageCacheTest, KeepsTheMostRecentlyUsedWithinItsLimit) {
    auto make = [](size_t size) {
        PackageWriter w;
        w.add("x", AssetKind::Text, std::vector<uint8_t>(size, 'x'));
        return Package::fromMemory(w.bytes());
    };
    // Same asset name and same payload length give three packages of equal byteSize(), so the
    // limit below has room for exactly two of them.
    auto a = make(100), b = make(100), c = make(100);
    PackageCache cache(2 * a->byteSize());
    cache.put("a", a);
    cache.put("b", b);
    EXPECT_EQ(cache.find("a"), a);  // a is now the most recent
    // A third package goes over the limit; b is evicted although it was put in after a, because
    // the find above refreshed a.
    cache.put("c", c);
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_EQ(cache.find("a"), a);
    EXPECT_EQ(cache.find("c"), c);
    EXPECT_EQ(cache.usedBytes(), 2 * a->byteSize());
    // A package larger than the whole limit is not kept, and it must not push out the two that are
    // there.
    cache.put("big", make(1000));
    EXPECT_EQ(cache.find("big"), nullptr);
    EXPECT_EQ(cache.count(), 2u);
    // Lowering the limit evicts at once, without waiting for the next put.
    cache.setLimit(a->byteSize());
    EXPECT_EQ(cache.count(), 1u);
}

TEST(PackageCacheTest, PuttingAHashAgainCountsOnlyTheEntryItKeeps) {
    auto make = [](size_t size) {
        PackageWriter w;
        w.add("x", AssetKind::Text, std::vector<uint8_t>(size, 'x'));
        return Package::fromMemory(w.bytes());
    };
    auto small = make(100), larger = make(300);
    PackageCache cache(10 * larger->byteSize());
    cache.put("h", small);
    cache.put("h", small);  // a download finished twice
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.usedBytes(), small->byteSize());
    cache.put("h", larger);
    EXPECT_EQ(cache.find("h"), larger);
    EXPECT_EQ(cache.usedBytes(), larger->byteSize());
    // Double counting would evict for room that is really free: nine more still fit.
    for (int i = 0; i < 9; ++i) cache.put("k" + std::to_string(i), make(300));
    // The entry h and the nine others are ten packages of one size and fill the limit exactly, so
    // any bytes still counted for the replaced small package would force an eviction.
    EXPECT_EQ(cache.count(), 10u);
    EXPECT_EQ(cache.find("h"), larger);
}

class SceneAssetTest : public testsupport::EngineOnClock {};

TEST_F(SceneAssetTest, EveryChildOfTheRootBecomesARootOfTheLoadedScene) {
    const std::string json = R"({"name": "Main", "children": [
        {"name": "Camera"}, {"name": "Canvas", "children": [{"name": "Panel"}]}]})";
    auto scene = std::make_shared<const Asset>("Assets/ArtRes/Scenes/Main.scene", AssetKind::Scene,
                                               std::vector<uint8_t>(json.begin(), json.end()));
    ASSERT_TRUE(loadSceneAsset(scene, "Main", false));
    // The scene is looked at after one frame, so the test does not promise that its objects exist
    // as soon as loadSceneAsset returns.
    engine_->step(0.016f);
    EXPECT_EQ(engine_->scenes().activeScene().name(), "Main");
    auto* canvas = engine::GameObject::find("Canvas");
    ASSERT_NE(canvas, nullptr);
    // In the JSON, Canvas sits under Main; having no parent here shows that the JSON root does not
    // become an object above it, while Panel stays nested.
    EXPECT_EQ(canvas->transform().parent(), nullptr);
    EXPECT_NE(canvas->transform().find("Panel"), nullptr);
    EXPECT_NE(engine::GameObject::find("Camera"), nullptr);

    auto text =
        std::make_shared<const Asset>("Assets/a.txt", AssetKind::Text, std::vector<uint8_t>{});
    EXPECT_FALSE(loadSceneAsset(text, "Other", false));
}
