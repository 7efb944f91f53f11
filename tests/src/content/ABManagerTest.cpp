// Tests src/content/ABManager.h: loads with dependencies, failures, lifetimes, idle release,
// the cache release, preload, low memory, the manifest.
#include "src/content/ABManager.h"

#include "engine/log/Log.h"
#include "tests/src/content/ContentFixture.h"

using namespace contenttest;

namespace {

// A pack is its name, its assets as path and content, and the names of the packages it depends on.
// This one needs ui/common, which makes the pair the base for the dependency tests.
const Pack kPrefabs{
    "prefabs/ui", {{"Assets/Prefabs/UI/Login.prefab", R"({"name": "Login"})"}}, {"ui/common"}};
const Pack kCommon{"ui/common", {{"Assets/ArtRes/ui/common/white.svg", "<svg/>"}}, {}};
const Pack kTable{"table", {{"Assets/Table/cat.bytes", "rows"}}, {}};

// Puts raw bytes where a package is expected, either to spoil one already written or to plant a
// scrambled manifest package.
void writeBytes(const std::filesystem::path& p, std::vector<uint8_t> bytes) {
    engine::assets::writeFileAtomically(p, bytes);
}

}  // namespace

class ABManagerTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        failures_.clear();
    }
    // Subscribes to the current manager, so it has to come after init and before the load whose
    // failure is expected. The callback writes into this fixture.
    void listen() {
        ab().onLoadFailed.push_back([this](const std::string& name, const std::string& error) {
            failures_.emplace_back(name, error);
        });
    }
    // Package name and error text, in the order reported. Tests check the size too, so that a
    // failure reported twice is noticed.
    std::vector<std::pair<std::string, std::string>> failures_;
};

// The package name is lower-cased but the asset path keeps its case. The dependency is not
// requested by the test: it is loaded on behalf of prefabs/ui, which holds the one reference to
// it.
TEST_F(ABManagerTest, MixedCaseNamesLoadTheLowerCasedPackageWithItsDependencies) {
    init(write({kPrefabs, kCommon}, builtin_));
    auto op =
        ab().LoadAssetAsync("Prefabs/UI", "Assets/Prefabs/UI/Login.prefab", AssetKind::Template);
    EXPECT_EQ(op->m_AssetBundleName, "prefabs/ui");
    waitFor(op);
    ASSERT_TRUE(op->GetAsset(AssetKind::Template));
    EXPECT_FALSE(op->GetAsset(AssetKind::Sprite));  // another type: null
    EXPECT_TRUE(handedOut("prefabs/ui"));
    EXPECT_TRUE(loaded("ui/common"));
    EXPECT_EQ(ab().m_LoadedAssetBundles["ui/common"]->m_ReferencedCount, 1);
    EXPECT_EQ(ab().m_Dependencies["prefabs/ui"], std::vector<std::string>{"ui/common"});
}

TEST_F(ABManagerTest, APackageIsHandedOutOnceItsFailedDependencyHasEnded) {
    auto manifest = write({kPrefabs, kCommon}, builtin_);
    // Overwritten after write() has made the manifest, so the manifest still lists the package and
    // the manager tries to read it.
    writeBytes(builtin_ / "ui/common", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'c', 'k'});
    init(manifest);
    listen();
    auto login =
        ab().LoadAssetAsync("prefabs/ui", "Assets/Prefabs/UI/Login.prefab", AssetKind::Template);
    auto white =
        ab().LoadAssetAsync("ui/common", "Assets/ArtRes/ui/common/white.svg", AssetKind::Sprite);
    waitFor(login);
    waitFor(white);
    EXPECT_TRUE(login->GetAsset());
    EXPECT_FALSE(white->GetAsset());
    ASSERT_TRUE(loaded("ui/common"));
    // A failed package keeps an entry with no bundle in it. That entry marks the load as ended, so
    // login can finish instead of waiting for a dependency that never arrives. Code that finds an
    // entry must still check the bundle for null.
    EXPECT_FALSE(ab().m_LoadedAssetBundles["ui/common"]->m_AssetBundle);
    // Both operations needed the broken package, yet it is loaded and reported once.
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0], std::make_pair(std::string("ui/common"),
                                           std::string("is not a valid asset bundle.")));
}

// A damaged download must not leave holes in the interface: it is reported (so it can be
// deleted) and the built-in copy is read in its place.
TEST_F(ABManagerTest, ABrokenDownloadIsReportedAndTheBuiltInCopyUsed) {
    // Same package name and asset path with other content, so the text read at the end tells which
    // copy was used.
    Pack newer = kCommon;
    newer.assets[0].second = "<svg>new</svg>";
    write({kCommon}, builtin_);
    auto manifest = write({newer}, download_);
    const auto good = std::filesystem::file_size(download_ / "ui/common");
    // Cutting the file in half after the manifest was made leaves a download that exists and opens
    // but cannot be read as a package.
    std::filesystem::resize_file(download_ / "ui/common", good / 2);
    init(manifest);
    listen();
    auto op =
        ab().LoadAssetAsync("ui/common", "Assets/ArtRes/ui/common/white.svg", AssetKind::Sprite);
    waitFor(op);
    ASSERT_TRUE(op->GetAsset());
    // The old content proves the fallback. The single failure below belongs to the download;
    // reading the built-in copy adds none.
    EXPECT_EQ(op->GetAsset()->text(), "<svg/>");
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0].second, "is not a valid asset bundle.");
}

TEST_F(ABManagerTest, WithNoReadableCopyThePackageIsLoadedEmptyAndOperationsEnd) {
    auto manifest = write({kCommon}, builtin_);
    // Removed only after the manifest was written, and nothing was put in the download folder, so
    // there is no copy left to fall back on.
    std::filesystem::remove(builtin_ / "ui/common");
    init(manifest);
    listen();
    auto op =
        ab().LoadAssetAsync("ui/common", "Assets/ArtRes/ui/common/white.svg", AssetKind::Sprite);
    waitFor(op);
    EXPECT_FALSE(op->GetAsset());
    // Full progress even on failure, so that whoever waits on the operation is not held up for
    // ever.
    EXPECT_EQ(op->Progress(), 1.0f);
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_NE(failures_[0].second.find("cannot open"), std::string::npos);
    EXPECT_TRUE(loaded("ui/common"));
}

TEST_F(ABManagerTest, TheTablePackageGoesFiveSecondsAfterItsLastUseAndComesBack) {
    init(write({kTable, kCommon}, builtin_));
    auto preload = run(ab().Preload());
    frames(5);
    ASSERT_TRUE(ab().m_preload);
    // Lifetime 0 lets a package go once it has been idle, while 1 keeps it. Preload assigns both,
    // and loads ui/common but not the table.
    EXPECT_EQ(ab().m_ABLifeType["table"], 0);
    EXPECT_EQ(ab().m_ABLifeType["ui/common"], 1);
    EXPECT_FALSE(loaded("table"));  // not preloaded

    auto op = ab().LoadAssetAsync("Table", "Assets/Table/cat.bytes", AssetKind::Text);
    waitFor(op);
    // A frame of the fixture is 0.1 s. 48 frames stay just under the five seconds and the next 3
    // reach 5.1 s, so the release is pinned between the two checks.
    frames(48);  // 4.8 s
    EXPECT_TRUE(handedOut("table"));
    frames(3);
    EXPECT_FALSE(handedOut("table"));
    EXPECT_FALSE(loaded("table"));
    EXPECT_TRUE(handedOut("ui/common"));  // kept for ever

    // A release must leave nothing behind that stops the package from being loaded a second time.
    auto again = ab().LoadAssetAsync("table", "Assets/Table/cat.bytes", AssetKind::Text);
    waitFor(again);
    EXPECT_TRUE(again->GetAsset());
}

// More than 30 idle cache packages release the 10 handed out least; 30 release none.
TEST_F(ABManagerTest, IdleCachePackagesBeyondTheLimitReleaseTheLeastUsed) {
    // The two sides of the limit: 30 idle packages are still allowed, 31 are one too many.
    for (int count : {30, 31}) {
        std::vector<Pack> packs;
        for (int i = 0; i < count; ++i) {
            const std::string name = "p" + std::to_string(100 + i);
            packs.push_back({name, {{"Assets/ArtRes/" + name + "/a.txt", name}}, {}});
        }
        init(write(packs, builtin_));
        for (const Pack& s : packs) ab().LoadAssetBundle(s.name);
        frame();
        // Each call to GetFinishedAB counts as a use, and package i gets i + 1 of them: p100 has
        // 1, p109 has 10, p110 has 11. With no ties, the ten least used are exactly the first ten.
        for (int i = 0; i < count; ++i)
            for (int k = 0; k <= i; ++k) ASSERT_NE(ab().GetFinishedAB(packs[i].name), nullptr);
        // 5.1 s without use makes the packages idle; before that they would not count towards the
        // limit.
        frames(51);
        size_t released = 0;
        for (int i = 0; i < count; ++i) {
            const bool gone = !handedOut(packs[i].name);
            released += gone;
            if (count == 31) {
                // The release takes ten at a time, not just the one above the limit, so 31
                // packages go down to 21.
                EXPECT_EQ(gone, i < 10) << packs[i].name;
            }
        }
        EXPECT_EQ(released, count == 31 ? 10u : 0u) << count;
        // The next count needs a new manager, because use counts and loaded packages from this
        // round would change which ones go. The folders are set again before it starts.
        ABManager::shutdown();
        ABManager::setFolders(builtin_, download_);
        frame();
    }
}

// Two packages share ui/common and only one of them may go. The shared package must live until its
// last user has gone, so its reference count drops from 2 to 1 and its bundle stays open.
TEST_F(ABManagerTest, ReleasingAPackageStillReferencedElsewhereKeepsItLoaded) {
    Pack a{"a", {{"Assets/ArtRes/a/x.txt", "a"}}, {"ui/common"}};
    Pack b{"b", {{"Assets/ArtRes/b/x.txt", "b"}}, {"ui/common"}};
    init(write({a, b, kCommon}, builtin_));
    // Set by hand because no preload runs here: a may be released when idle, b is kept.
    ab().m_ABLifeType["a"] = 0;
    ab().m_ABLifeType["b"] = 1;
    ab().LoadAssetBundle("a");
    ab().LoadAssetBundle("b");
    frame();
    // Fetching the packages hands them out, and the idle time of a runs from here.
    ASSERT_TRUE(ab().GetFinishedAB("a"));
    ASSERT_TRUE(ab().GetFinishedAB("b"));
    EXPECT_EQ(ab().m_LoadedAssetBundles["ui/common"]->m_ReferencedCount, 2);
    frames(51);
    EXPECT_FALSE(loaded("a"));
    ASSERT_TRUE(loaded("ui/common"));
    EXPECT_EQ(ab().m_LoadedAssetBundles["ui/common"]->m_ReferencedCount, 1);
    EXPECT_TRUE(ab().m_LoadedAssetBundles["ui/common"]->m_AssetBundle);
    EXPECT_TRUE(handedOut("b"));
}

TEST_F(ABManagerTest, PreloadRunsOnceUntilANewManifestArrives) {
    init(write({kTable, kCommon, kPrefabs}, builtin_));
    run(ab().Preload());
    frames(5);
    ASSERT_TRUE(ab().m_preload);
    EXPECT_TRUE(handedOut("prefabs/ui"));
    EXPECT_TRUE(run(ab().Preload()).isDone());  // done without a frame

    // A copy, not a reference, so it can be compared with the counts after the manifest has
    // changed.
    const auto counts = ab().m_ABUsedCount;
    // The new manifest drops prefabs/ui. Loaded and finished packages go at once, but the
    // lifetimes are stale until the next preload builds them anew, so prefabs/ui is still found in
    // them for a while.
    ABManager::UpdateManifest(write({kTable, kCommon}, builtin_));
    EXPECT_FALSE(ab().m_preload);
    EXPECT_TRUE(ab().m_LoadedAssetBundles.empty());
    EXPECT_TRUE(ab().m_FinishedAssetBundles.empty());
    EXPECT_EQ(ab().m_ABUsedCount, counts);                 // kept
    EXPECT_EQ(ab().m_ABLifeType.count("prefabs/ui"), 1u);  // kept until the next preload
    auto again = run(ab().Preload());
    // Unlike the repeated call above, this one has work to do, which shows that the preload flag
    // was really reset.
    EXPECT_FALSE(again.isDone());
    frames(5);
    EXPECT_TRUE(ab().m_preload);
    EXPECT_TRUE(handedOut("ui/common"));
    // The entry of the dropped package goes only here, when the second preload has assigned
    // lifetimes from the new manifest.
    EXPECT_EQ(ab().m_ABLifeType.count("prefabs/ui"), 0u);
}

// Both packages are used and left idle in the same way, so the lifetime of 1 is the only thing
// that saves ui/common. x gets no lifetime and can be released.
TEST_F(ABManagerTest, LowMemoryReleasesIdlePackagesButNotTheKeptOnes) {
    Pack x{"x", {{"Assets/ArtRes/x/a.txt", "x"}}, {}};
    init(write({x, kCommon}, builtin_));
    ab().m_ABLifeType["ui/common"] = 1;
    ab().LoadAssetBundle("x");
    ab().LoadAssetBundle("ui/common");
    frame();
    ab().GetFinishedAB("x");
    ab().GetFinishedAB("ui/common");
    // Even a release on demand spares a package used a moment ago; it has to pass the idle time
    // first.
    ab().ReleaseCache();
    EXPECT_TRUE(handedOut("x"));  // not idle yet
    frames(51);
    EXPECT_TRUE(handedOut("x"));  // one idle package is far below the cache limit
    // The same call as before now works, because 5.1 s have passed. It does not wait for the limit
    // of 30 that the regular release goes by.
    ab().ReleaseCache();
    EXPECT_FALSE(handedOut("x"));
    EXPECT_FALSE(loaded("x"));
    EXPECT_TRUE(handedOut("ui/common"));
}

TEST_F(ABManagerTest, LoadingWithoutAManifestLogsAndDoesNothing) {
    run(ABManager::Init(nullptr));  // no "ab" anywhere
    ASSERT_NE(ABManager::Active, nullptr);
    EXPECT_FALSE(ab().Manifest());
    engine::LogCapture log;
    ab().LoadAssetBundle("ui/common");
    EXPECT_TRUE(log.contains("Please initialize AssetBundleManifest before load asset"));
    // The call must stop at the missing manifest: nothing may be left in the download list that
    // could never finish.
    EXPECT_TRUE(ab().m_DownloadingWWWs.empty());

    // A second start-up keeps the manager as the first one left it.
    ABManager* first = ABManager::Active;
    // Init does nothing once a manager is active, even when it is given a usable manifest. Tests
    // that want a new start call shutdown first.
    run(ABManager::Init(write({kCommon}, builtin_)));
    EXPECT_EQ(ABManager::Active, first);
    EXPECT_FALSE(ab().Manifest());
}

TEST_F(ABManagerTest, TheManifestPackageIsUnscrambledAndTheDownloadedOnePreferred) {
    // Builds the file as the manager expects it: a manifest inside a package, then XORed with the
    // magic key. XOR undoes itself, so the same function scrambles here and unscrambles on
    // loading. The version tells the copies apart.
    auto pack = [](int version) {
        engine::assets::Manifest m({{"ui/common", std::string(32, 'a'), 1, {}}}, version);
        engine::assets::PackageWriter w;
        w.add(std::string(engine::assets::Manifest::kAssetName), AssetKind::Manifest, m.toJson());
        return xorWithKey(w.bytes(), ContentKeys::Active().magic);
    };
    writeBytes(builtin_ / "ab", pack(1));
    run(ABManager::Init(nullptr));
    ASSERT_TRUE(ab().Manifest());
    EXPECT_EQ(ab().Manifest()->version(), 1);
    ABManager::shutdown();

    ABManager::setFolders(builtin_, download_);
    // The built-in version 1 is still in place, so reading version 2 shows that the download
    // folder comes first.
    writeBytes(download_ / "ab", pack(2));
    run(ABManager::Init(nullptr));
    ASSERT_TRUE(ab().Manifest());
    EXPECT_EQ(ab().Manifest()->version(), 2);
    ABManager::shutdown();

    // Unscrambled with the wrong key, the bytes are no package: the manager stays without one.
    ABManager::setFolders(builtin_, download_);
    // pack() has already applied the right key, and this adds a second one on top. Removing the
    // first leaves the bytes scrambled. Version 1 is still in the built-in folder, but the manager
    // does not turn to it and ends up with no manifest.
    writeBytes(download_ / "ab", xorWithKey(pack(3), ContentKeys::Active().magic_base));
    engine::LogCapture log;
    run(ABManager::Init(nullptr));
    EXPECT_FALSE(ab().Manifest());
    EXPECT_TRUE(log.contains("load manifest"));
}

TEST_F(ABManagerTest, UnloadAllDropsEveryLoadButKeepsLifetimesAndCounts) {
    init(write({kPrefabs, kCommon}, builtin_));
    ab().m_ABLifeType["ui/common"] = 1;
    auto op =
        ab().LoadAssetAsync("prefabs/ui", "Assets/Prefabs/UI/Login.prefab", AssetKind::Template);
    waitFor(op);
    // Left without a frame on purpose, so that UnLoadAll meets an unfinished operation. It must
    // end it, or its waiter would never be released.
    auto pending = ab().LoadAssetAsync("table", "Assets/Table/cat.bytes", AssetKind::Text);
    ab().UnLoadAll();
    EXPECT_TRUE(pending->IsDone());
    EXPECT_TRUE(ab().m_LoadedAssetBundles.empty());
    EXPECT_TRUE(ab().m_DownloadingWWWs.empty());
    EXPECT_TRUE(ab().m_InProgressOperations.empty());
    EXPECT_EQ(ab().m_ABLifeType["ui/common"], 1);
    // The count of 1 comes from the one hand-out to op and survives the unloading, like the
    // lifetime above.
    EXPECT_EQ(ab().m_ABUsedCount["prefabs/ui"], 1);
    EXPECT_TRUE(op->GetAsset());  // taken assets outlive their package
}

// A plain path gets the file scheme in front, and the slash it starts with makes the third one. An
// address that already has a scheme passes through unchanged.
TEST(ABManagerPathTest, PathToUrl) {
    EXPECT_EQ(ABManager::PathToUrl("/data/cats"), "file:///data/cats");
    EXPECT_EQ(ABManager::PathToUrl("http://127.0.0.1/x"), "http://127.0.0.1/x");
}
