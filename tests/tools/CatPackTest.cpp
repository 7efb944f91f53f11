// Tests tools/catpack/CatPack.h and the catpack program: what lands in the built-in and server
// folders, scrambling, dependencies, incremental rebuilds, overlays, the special build's files.
#include "tools/catpack/CatPack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/assets/Manifest.h"
#include "engine/assets/PackageWriter.h"
#include "tests/engine/prefs/TempFolder.h"

namespace fs = std::filesystem;
using namespace engine::assets;

namespace {

// Creates missing folders and replaces an existing file, so tests also use it to edit content
// between builds.
void put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// XOR with the same key undoes itself, so the function that scrambles also restores.
std::vector<uint8_t> unscramble(const fs::path& p, std::span<const uint8_t> key) {
    return xorWithKey(readWholeFile(p), key);
}

// A small content folder with a table, a template, the picture it refers to, and a note. The three
// assets land in three packages, and the counts in the tests below depend on that.
class CatPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        content_ = dir_ / "content";
        put(content_ / "tables/cat.bytes", R"({"JsonUtility": [{"ID": 1}]})");
        // The sprite path is the only reference between packages here, so it yields the only
        // dependency.
        put(content_ / "Prefabs/UI/Login.json",
            R"({"name": "Login", "components": [{"type": "Image", "sprite": "ui/common/w.svg"}]})");
        put(content_ / "ui/common/w.svg", "<svg>white</svg>");
        put(content_ / "README.md", "notes");
        options_.content = content_;
        options_.out = dir_ / "out";
        // The three keys differ, so a file scrambled with the wrong one does not come out
        // readable.
        options_.keys.magic = {0xa1, 0xb2};
        options_.keys.magic_base = {0xc3, 0xd4};
        options_.keys.table = {1, 2, 3, 4, 5, 6, 7, 8};
    }
    // The key is magic for the built-in manifest and magic_base for the served one.
    std::shared_ptr<Manifest> manifestOf(const fs::path& ab, std::span<const uint8_t> key) {
        return Manifest::fromPackage(*Package::fromMemory(unscramble(ab, key)));
    }

    engine::testing::TempFolder dir_;
    fs::path content_;
    catpack::Options options_;
};

}  // namespace

TEST_F(CatPackTest, BuildsPackagesManifestsAndVersionFile) {
    const auto result = catpack::build(options_);
    EXPECT_EQ(result.packages, 3u);
    EXPECT_EQ(result.assets, 3u);  // the notes are no content
    const fs::path builtin = options_.out / "builtin", cdn = options_.out / "cdn";

    auto local = manifestOf(builtin / "ab", options_.keys.magic);
    auto served = manifestOf(cdn / "ab", options_.keys.magic_base);
    // The two files differ on disk, but under their own keys they must hold the same manifest.
    EXPECT_EQ(local->toJson(), served->toJson());
    // The names are in sorted order, since build() walks an ordered map. The version file follows
    // the same order, which is why "table" is entry 1 below.
    EXPECT_EQ(local->GetAllAssetBundles(),
              (std::vector<std::string>{"prefabs/ui", "table", "ui/common"}));
    EXPECT_EQ(local->GetDirectDependencies("prefabs/ui"), std::vector<std::string>{"ui/common"});
    for (const std::string& name : local->GetAllAssetBundles()) {
        // Hash and size describe the package file as it lies on disk, and both folders get the
        // same bytes.
        const auto bytes = readWholeFile(builtin / name);
        EXPECT_EQ(bytes, readWholeFile(cdn / name)) << name;
        EXPECT_EQ(local->GetAssetBundleHash(name), md5Hex(bytes)) << name;
        EXPECT_EQ(local->find(name)->size, bytes.size());
    }

    auto table = Package::openFile(builtin / "table");
    const AssetEntry* cat = table->find("Assets/Table/cat.bytes", AssetKind::Text);
    ASSERT_NE(cat, nullptr);
    const auto stored = table->read(*cat);
    const std::string original = R"({"JsonUtility": [{"ID": 1}]})";
    // Only the table's text is scrambled, not the package around it, so the package opens without
    // a key and the text needs the table key.
    EXPECT_NE(std::string(stored.begin(), stored.end()), original);
    const auto restored = xorWithKey(stored, options_.keys.table);
    EXPECT_EQ(std::string(restored.begin(), restored.end()), original);
    EXPECT_NE(Package::openFile(builtin / "prefabs/ui")
                  ->find("Assets/Prefabs/UI/Login.prefab", AssetKind::Template),
              nullptr);

    const auto ver = unscramble(builtin / "catVer", options_.keys.magic);
    const auto doc = nlohmann::json::parse(ver.begin(), ver.end());
    ASSERT_EQ(doc["gds"].size(), 3u);
    EXPECT_EQ(doc["gds"][1]["_name"], "table");
    EXPECT_EQ(doc["gds"][1]["_md5"], local->GetAssetBundleHash("table"));
    EXPECT_FALSE(fs::exists(cdn / "catVer"));
    EXPECT_FALSE(fs::exists(builtin / "cat_data"));
}

TEST_F(CatPackTest, ARebuildTouchesOnlyWhatChangedAndAnOverlayMakesTheNextVersion) {
    const auto first = catpack::build(options_);
    // Equal content must give equal bytes, or the comparison before each write would find
    // differences.
    EXPECT_EQ(catpack::build(options_).written, 0u);

    put(dir_ / "v2/ui/common/w.svg", "<svg>new white</svg>");
    // The second version goes to a folder of its own, so the first output is still there for the
    // last build to compare with.
    catpack::Options next = options_;
    next.overlay = dir_ / "v2";
    next.version = 2;
    next.out = dir_ / "out2";
    const auto second = catpack::build(next);
    EXPECT_NE(second.hashes.at("ui/common"), first.hashes.at("ui/common"));
    EXPECT_EQ(second.hashes.at("table"), first.hashes.at("table"));
    // The template names the picture by path and holds none of its bytes, so a new picture leaves
    // this package unchanged.
    EXPECT_EQ(second.hashes.at("prefabs/ui"), first.hashes.at("prefabs/ui"));
    EXPECT_EQ(manifestOf(next.out / "cdn/ab", next.keys.magic_base)->version(), 2);
    EXPECT_TRUE(fs::exists(content_ / "ui/common/w.svg"));  // the source stays as it was

    // Only the changed package and the two version files are written again.
    put(content_ / "ui/common/w.svg", "<svg>edited</svg>");
    // The ui/common package changes in two folders, which makes 2. Its new hash changes both
    // manifests and the version file, which makes 3 more.
    EXPECT_EQ(catpack::build(options_).written, 2u + 3u);  // builtin + cdn, ab twice, catVer
}

// Reads the index the way a loader has to: a count, then for each package the length of its name,
// the name and its size. The index holds no offsets, so the sizes are added up to find each
// package in the data file.
TEST_F(CatPackTest, TheSpecialBuildFilesHoldEveryPackageBackToBack) {
    options_.special = true;
    const auto result = catpack::build(options_);
    const fs::path builtin = options_.out / "builtin";
    const auto index = readWholeFile(builtin / "cat_name");
    const auto data = readWholeFile(builtin / "cat_data");
    // Every field is scrambled from the key's first byte.
    size_t pos = 0;
    // Fields must be unscrambled one by one. The size after the name "table" starts at byte 27, an
    // odd position, where a two-byte key running on from the start would be out of step.
    auto field = [&](size_t n) {
        std::vector<uint8_t> f(index.begin() + static_cast<long>(pos),
                               index.begin() + static_cast<long>(pos + n));
        pos += n;
        return xorWithKey(f, options_.keys.magic);
    };
    auto number = [](const std::vector<uint8_t>& b) {
        uint32_t v = 0;
        // The lowest byte comes first: 2c 01 gives 44 + 256 = 300.
        for (size_t i = 0; i < b.size(); ++i) v |= static_cast<uint32_t>(b[i]) << (8 * i);
        return v;
    };
    const uint32_t count = number(field(4));
    ASSERT_EQ(count, result.packages);
    size_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t nameLength = number(field(2));
        const auto nameBytes = field(nameLength);
        const std::string name(nameBytes.begin(), nameBytes.end());
        const uint32_t size = number(field(4));
        std::vector<uint8_t> slice(data.begin() + static_cast<long>(offset),
                                   data.begin() + static_cast<long>(offset + size));
        // The key starts again at each package too, so a slice can be restored without the ones
        // before it.
        EXPECT_EQ(xorWithKey(slice, options_.keys.magic), readWholeFile(builtin / name)) << name;
        offset += size;
    }
    // Both files must end with the last package, with no bytes left over.
    EXPECT_EQ(pos, index.size());
    EXPECT_EQ(offset, data.size());
}

TEST_F(CatPackTest, ContentThatCannotBePackedIsRefusedByName) {
    catpack::Options missing = options_;
    missing.content = dir_ / "nothing";
    EXPECT_THROW(catpack::build(missing), std::runtime_error);

    put(content_ / "Prefabs/UI/Broken.json", "{ not json");
    try {
        catpack::build(options_);
        ADD_FAILURE() << "accepted a broken template";
    } catch (const std::runtime_error& e) {
        // The parser's own message would not say which file is broken, so the name is checked.
        EXPECT_NE(std::string(e.what()).find("Broken.json"), std::string::npos) << e.what();
    }
    // Left in place, this file would make the last build throw for the wrong reason.
    fs::remove(content_ / "Prefabs/UI/Broken.json");

    // "ui/a.svg" makes the package "ui", "ui/common/w.svg" needs a folder of that name.
    put(content_ / "ui/a.svg", "<svg/>");
    EXPECT_THROW(catpack::build(options_), std::runtime_error);
}

// Runs the program through the shell. It exits with 2 when it rejects the arguments, and with 1
// when they are accepted but the content or the key file is missing.
TEST_F(CatPackTest, TheProgramSaysWhyAndExitsNonZero) {
    const std::string tool = CATS_CATPACK;
    auto run = [&](const std::string& args) {
        const int status = std::system((tool + " " + args + " >/dev/null 2>&1").c_str());
        // std::system returns a wait status that has to be decoded; -1 stands for a program that
        // did not exit by itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string keys = " --keys " + std::string(CATS_CONFIG_DIR) + "/contentkeys.json";
    EXPECT_EQ(run("--content " + content_.string() + " --out " + (dir_ / "p").string() + keys), 0);
    EXPECT_TRUE(fs::exists(dir_ / "p/builtin/ab"));
    EXPECT_EQ(run("--bogus"), 2);
    EXPECT_EQ(run("--content " + content_.string()), 2);
    EXPECT_EQ(run("--content x --out y --overlay z"), 2);
    EXPECT_EQ(
        run("--content " + (dir_ / "none").string() + " --out " + (dir_ / "q").string() + keys), 1);
    EXPECT_EQ(run("--content " + content_.string() + " --out " + (dir_ / "q").string() +
                  " --keys " + (dir_ / "nokeys.json").string()),
              1);
}
