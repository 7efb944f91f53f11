// Tests engine/assets/Manifest.h: the JSON form, dependency walks and what the reader refuses.
#include "engine/assets/Manifest.h"

#include <gtest/gtest.h>

#include "engine/assets/PackageWriter.h"

using namespace engine::assets;

namespace {
// Has the form the reader accepts, 32 lowercase hex digits; the refusal cases below break the
// length or the case.
const std::string kHash(32, 'a');
}

// Goes through real package bytes and not just the JSON, so the asset name and kind that
// fromPackage looks for are covered too.
TEST(ManifestTest, RoundTripsThroughItsPackage) {
    Manifest m(
        {{"prefabs/ui", kHash, 10, {"ui/common"}}, {"ui/common", std::string(32, '0'), 4, {}}}, 7);
    PackageWriter w;
    w.add(std::string(Manifest::kAssetName), AssetKind::Manifest, m.toJson());
    auto back = Manifest::fromPackage(*Package::fromMemory(w.bytes()));
    EXPECT_EQ(back->version(), 7);
    EXPECT_EQ(back->GetAllAssetBundles(), (std::vector<std::string>{"prefabs/ui", "ui/common"}));
    EXPECT_EQ(back->GetAssetBundleHash("prefabs/ui"), kHash);
    // An unknown package gives an empty hash, not an exception.
    EXPECT_EQ(back->GetAssetBundleHash("nothing"), "");
    EXPECT_EQ(back->GetDirectDependencies("prefabs/ui"), (std::vector<std::string>{"ui/common"}));
    EXPECT_EQ(back->find("ui/common")->size, 4u);
}

TEST(ManifestTest, AllDependenciesWalkIndirectOnesOnceAndSurviveACycle) {
    Manifest m({{"a", kHash, 0, {"b", "c"}}, {"b", kHash, 0, {"c", "a"}}, {"c", kHash, 0, {"b"}}});
    // From a the direct entries b and c come first. b then leads to c, already listed, and back to
    // a, the start, which is left out. From c the walk finds b, then a through b.
    EXPECT_EQ(m.GetAllDependencies("a"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(m.GetAllDependencies("c"), (std::vector<std::string>{"b", "a"}));
}

TEST(ManifestTest, RefusesWhatCouldHarmTheDownloadFolderOrMakeNoSense) {
    // Each row is meant to break one rule, so a failure points at that rule. Names must stay
    // relative and inside the folder, hashes must be lowercase and of full length, names must be
    // unique, and a dependency must be another listed package.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "{"},
        {"format", R"({"format": 2, "packages": []})"},
        {"no list", R"({"format": 1})"},
        {"climbs out",
         R"({"format": 1, "packages": [{"name": "../x", "hash": ")" + kHash + R"("}]})"},
        {"absolute",
         R"({"format": 1, "packages": [{"name": "/etc/x", "hash": ")" + kHash + R"("}]})"},
        {"backslash",
         R"({"format": 1, "packages": [{"name": "a\\b", "hash": ")" + kHash + R"("}]})"},
        {"short hash", R"({"format": 1, "packages": [{"name": "a", "hash": "abc"}]})"},
        {"upper hash", R"({"format": 1, "packages": [{"name": "a", "hash": ")" +
                           std::string(32, 'A') + R"("}]})"},
        {"twice", R"({"format": 1, "packages": [{"name": "a", "hash": ")" + kHash +
                      R"("}, {"name": "a", "hash": ")" + kHash + R"("}]})"},
        {"unknown dep", R"({"format": 1, "packages": [{"name": "a", "hash": ")" + kHash +
                            R"(", "dependencies": ["b"]}]})"},
        {"self dep", R"({"format": 1, "packages": [{"name": "a", "hash": ")" + kHash +
                         R"(", "dependencies": ["a"]}]})"},
        {"negative size",
         R"({"format": 1, "packages": [{"name": "a", "hash": ")" + kHash + R"(", "size": -1}]})"},
    };
    for (const auto& [what, json] : cases)
        EXPECT_THROW(Manifest::parse(json), PackageError) << what;
    // The counterpart to the refusals: a slash inside a name is fine, and size and dependencies
    // may be left out. Without it, a parser that refused everything would pass.
    EXPECT_NO_THROW(Manifest::parse(
        R"({"format": 1, "packages": [{"name": "ui/sprites", "hash": ")" + kHash + R"("}]})"));
}

// The empty input and "abc" are standard MD5 test inputs. The length 3 leaves out the string's
// terminating zero, which would change the digest.
TEST(ManifestTest, Md5MatchesKnownDigests) {
    EXPECT_EQ(md5Hex({}), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string abc = "abc";
    EXPECT_EQ(md5Hex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(abc.data()), 3)),
              "900150983cd24fb0d6963f7d28e17f72");
}
