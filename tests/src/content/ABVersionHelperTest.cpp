// Tests src/content/ABVersionHelper.h: the download decision over the two version tables, what
// is kept in the data folder's "catVer", the new-application check, a failed load of a download,
// the special package build's extraction (from files catpack writes).
#include "src/content/ABVersionHelper.h"

#include <fstream>

#include "engine/prefs/Prefs.h"
#include "tests/src/content/DownloadFixture.h"
#include "tools/catpack/CatPack.h"

using namespace contenttest;
namespace fs = std::filesystem;

class ABVersionHelperTest : public DownloadFixture {
protected:
    // A version file as the build writes it, scrambled with the non-base key.
    void writeVersions(const fs::path& folder, const ABVersion& v) {
        const std::string text = engine::json::serialize(v);
        std::vector<uint8_t> bytes(text.begin(), text.end());
        ABVersionHelper::encodeByte(bytes, false);
        engine::assets::writeFileAtomically(folder / "catVer", bytes);
    }
    void put(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    const std::string h1 = std::string(32, '1'), h2 = std::string(32, '2'),
                      h3 = std::string(32, '3');
};

TEST_F(ABVersionHelperTest, TheDownloadDecisionFollowsBothTables) {
    writeVersions(builtin_, {{{"table", h1}, {"ui/common", h1}}});
    writeVersions(download_, {{{"ui/common", h2}, {"cats", h2}}});
    put(download_ / "ui/common", "old download");
    put(download_ / "cats", "download");
    ABVersionHelper::initNow();

    struct Case {
        const char* name;
        std::string hash;
        bool download;
    };
    const std::vector<Case> cases = {
        {"table", h1, false},      // built-in copy current
        {"table", h2, true},       // neither table has this hash
        {"cats", h2, false},       // downloaded copy current
        {"cats", h3, true},        // downloaded copy stale
        {"sounds", h1, true},      // in neither table
        {"ui/common", h1, false},  // the built-in copy caught up: the download goes
    };
    for (const Case& c : cases)
        EXPECT_EQ(ABVersionHelper::CheckUpdate(c.name, c.hash), c.download) << c.name;

    EXPECT_FALSE(fs::exists(download_ / "ui/common"));
    EXPECT_TRUE(fs::exists(download_ / "cats"));
    EXPECT_FALSE(ABVersionHelper::s_downloadVer.count("ui/common"));
    // What is on disk says the same after a restart.
    ABVersionHelper::Reset();
    ABVersionHelper::setFolders(builtin_, download_);
    ABVersionHelper::initNow();
    ASSERT_EQ(ABVersionHelper::s_abv.gds.size(), 1u);
    EXPECT_EQ(ABVersionHelper::s_abv.gds[0]._name, "cats");
    EXPECT_TRUE(ABVersionHelper::CheckUpdate("ui/common", h2));
}

TEST_F(ABVersionHelperTest, SaveUpdatesOrAppendsAndSurvivesARestart) {
    ABVersionHelper::initNow();  // no files at all: empty tables
    EXPECT_TRUE(ABVersionHelper::s_streamingVer.empty());
    ABVersionHelper::Save("table", h1);
    ABVersionHelper::Save("cats", h1);
    ABVersionHelper::Save("table", h2);
    ASSERT_EQ(ABVersionHelper::s_abv.gds.size(), 2u);

    // Scrambled on disk: the names do not show.
    const auto raw = engine::assets::readWholeFile(download_ / "catVer");
    EXPECT_EQ(std::string(raw.begin(), raw.end()).find("table"), std::string::npos);

    ABVersionHelper::Reset();
    ABVersionHelper::setFolders(builtin_, download_);
    ABVersionHelper::initNow();
    EXPECT_EQ(ABVersionHelper::s_downloadVer["table"]._md5, h2);
    EXPECT_EQ(ABVersionHelper::s_downloadVer["cats"]._md5, h1);
    EXPECT_FALSE(ABVersionHelper::CheckUpdate("table", h2));
}

TEST_F(ABVersionHelperTest, ADamagedOrHostileVersionFileIsIgnored) {
    put(download_ / "catVer", "\x01\x02 not json");
    put(builtin_ / "catVer", "also not json");
    ABVersionHelper::initNow();
    EXPECT_TRUE(ABVersionHelper::s_downloadVer.empty());
    EXPECT_TRUE(ABVersionHelper::CheckUpdate("table", h1));

    // A name that walks out of the data folder is never taken, so never deleted.
    ABVersionHelper::Reset();
    ABVersionHelper::setFolders(builtin_, download_);
    put(dir_ / "victim", "keep me");
    writeVersions(download_, {{{"../victim", h1}, {"table", h1}}});
    writeVersions(builtin_, {{{"../victim", h2}}});
    ABVersionHelper::initNow();
    EXPECT_FALSE(ABVersionHelper::s_downloadVer.count("../victim"));
    ABVersionHelper::RemoveFromDownload("../victim");
    EXPECT_TRUE(fs::exists(dir_ / "victim"));
}

TEST_F(ABVersionHelperTest, AFailedLoadOfADownloadDeletesIt) {
    Pack common{"ui/common", {{"Assets/ArtRes/ui/common/white.svg", "<svg/>"}}, {}};
    auto manifest = write({common}, builtin_);
    put(download_ / "ui/common", "not a package");
    writeVersions(download_, {{{"ui/common", h2}}});
    init(manifest);
    ABVersionHelper::initNow();  // listens to the manager's failures
    auto op =
        ab().LoadAssetAsync("ui/common", "Assets/ArtRes/ui/common/white.svg", AssetKind::Sprite);
    waitFor(op);
    EXPECT_TRUE(op->GetAsset());  // the built-in copy
    EXPECT_FALSE(fs::exists(download_ / "ui/common"));
    EXPECT_TRUE(ABVersionHelper::s_downloadVer.empty());
    EXPECT_TRUE(ABVersionHelper::CheckUpdate("ui/common", h2));  // fetched again next time
}

TEST_F(ABVersionHelperTest, ANewBuiltInManifestThrowsTheDownloadsAwayOnce) {
    auto manifest = write({{"table", {{"Assets/Table/cat.bytes", "v1"}}, {}},
                           {"ui/common", {{"Assets/ArtRes/ui/common/w.svg", "<svg/>"}}, {}}},
                          builtin_);
    writeManifest(builtin_ / "ab", *manifest, false);
    engine::Prefs::setString("abMD5", "0123456789abcdef0123456789abcdef");  // another build's
    put(download_ / "table", "downloaded");
    put(download_ / "ui/common", "downloaded");
    put(download_ / "cats", "not in the new manifest");
    put(download_ / "ab", "downloaded manifest");
    writeVersions(download_, {{{"table", h1}, {"ui/common", h1}}});
    ABVersionHelper::initNow();  // tables read before the check must not bring them back

    auto got = ABVersionHelper::checkNewPackageNow();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->GetAllAssetBundles(), manifest->GetAllAssetBundles());
    for (const char* gone : {"table", "ui/common", "ab", "catVer"})
        EXPECT_FALSE(fs::exists(download_ / gone)) << gone;
    EXPECT_TRUE(fs::exists(download_ / "cats"));
    EXPECT_EQ(engine::Prefs::getString("abMD5"),
              engine::assets::md5Hex(engine::assets::readWholeFile(builtin_ / "ab")));
    EXPECT_TRUE(ABVersionHelper::s_downloadVer.empty());
    EXPECT_TRUE(ABVersionHelper::CheckUpdate("table", h1));

    // Once per run; and the next run, with the digest stored, keeps its downloads.
    EXPECT_FALSE(ABVersionHelper::checkNewPackageNow());
    ABVersionHelper::Reset();
    ABVersionHelper::setFolders(builtin_, download_);
    put(download_ / "table", "downloaded again");
    EXPECT_FALSE(ABVersionHelper::checkNewPackageNow());
    EXPECT_TRUE(fs::exists(download_ / "table"));
}

TEST_F(ABVersionHelperTest, TheNewApplicationCheckAsARoutineYieldsTheManifest) {
    auto manifest = write({{"table", {{"Assets/Table/cat.bytes", "v1"}}, {}}}, builtin_);
    writeManifest(builtin_ / "ab", *manifest, false);
    std::shared_ptr<const engine::assets::Manifest> got;
    engine::Routine r = ABVersionHelper::CheckNewPackage();
    r.setYieldHandler([&](const engine::YieldedValue& v) { return v.tryGet(got); });
    auto h = run(std::move(r));
    frames(2);
    ASSERT_TRUE(h.isDone());
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->has("table"));
}

TEST_F(ABVersionHelperTest, AMissingOrBrokenBuiltInManifestChangesNothing) {
    put(download_ / "table", "downloaded");
    EXPECT_FALSE(ABVersionHelper::checkNewPackageNow());  // no "ab"
    ABVersionHelper::Reset();
    ABVersionHelper::setFolders(builtin_, download_);
    put(builtin_ / "ab", "not a package");
    EXPECT_FALSE(ABVersionHelper::checkNewPackageNow());
    EXPECT_TRUE(fs::exists(download_ / "table"));
    EXPECT_EQ(engine::Prefs::getString("abMD5"), "");
}

TEST_F(ABVersionHelperTest, TheSpecialBuildExtractsEachPackageOnceFromCatpacksFiles) {
    const fs::path src = dir_ / "src";
    put(src / "tables/cat.bytes", R"({"JsonUtility": [{"ID": 1}]})");
    put(src / "ui/common/w.svg", "<svg>" + std::string(3001, 'w') + "</svg>");  // odd length
    put(src / "cats/cat_01.svg", "<svg>cat</svg>");
    catpack::Options o;
    o.content = src;
    o.out = dir_ / "packs";
    o.keys = ContentKeys::Active();
    o.special = true;
    const auto built = catpack::build(o);
    const fs::path special = o.out / "builtin";
    ABVersionHelper::Reset();
    ABVersionHelper::setFolders(special, download_);
    ABVersionHelper::initNow();

    ABVersionHelper::DoSpecialBundle("ui/common");
    ABVersionHelper::DoSpecialBundle("cats");
    ASSERT_EQ(ABVersionHelper::findex_dic.size(), built.packages);
    for (const char* name : {"ui/common", "cats"})
        EXPECT_EQ(engine::assets::readWholeFile(download_ / name),
                  engine::assets::readWholeFile(special / name))
            << name;
    EXPECT_FALSE(fs::exists(download_ / "table"));

    // Already there at the indexed length: left alone. Another length: extracted again.
    put(download_ / "cats", std::string(fs::file_size(special / "cats"), 'x'));
    ABVersionHelper::DoSpecialBundle("cats");
    EXPECT_EQ(engine::assets::readWholeFile(download_ / "cats")[0], 'x');
    put(download_ / "cats", "short");
    ABVersionHelper::DoSpecialBundle("cats");
    EXPECT_EQ(engine::assets::readWholeFile(download_ / "cats"),
              engine::assets::readWholeFile(special / "cats"));
    ABVersionHelper::DoSpecialBundle("not-there");
    EXPECT_FALSE(fs::exists(download_ / "not-there"));

    // Switched on, the package manager extracts before it loads.
    std::error_code ec;
    fs::remove(special / "table", ec);  // the special build ships only cat_data
    ABVersionHelper::useSpecialPackage(true);
    run(ABManager::Init(nullptr, 30, 10));
    ASSERT_TRUE(ABManager::Active && ab().Manifest());
    auto op = ab().LoadAssetAsync("table", "Assets/Table/cat.bytes", AssetKind::Text);
    waitFor(op);
    EXPECT_TRUE(op->GetAsset());
    EXPECT_TRUE(fs::exists(download_ / "table"));
}
