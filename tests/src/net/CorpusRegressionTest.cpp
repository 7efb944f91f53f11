// Every seed of the fuzz targets (fuzz/corpus/) and every input that once broke one
// (corpus-regressions/, named bson-*, frame-* or json-*) goes through the targets' own checks
// (fuzz/Oracles.h): decoded or refused with the decoder's own error, and whatever decodes
// survives encoding again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fuzz/Oracles.h"

namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const uint8_t*, size_t);

std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::map<std::string, Check>& Checks() {
    static const std::map<std::string, Check> checks = {{"bson", fuzz_oracle::CheckBson},
                                                        {"frame", fuzz_oracle::CheckFrames},
                                                        {"json", fuzz_oracle::CheckJson}};
    return checks;
}

void Replay(const fs::path& file, Check check) {
    SCOPED_TRACE(file.string());
    const std::vector<uint8_t> bytes = ReadFile(file);
    EXPECT_EQ(check(bytes.data(), bytes.size()), "");
}

TEST(CorpusRegressionTest, EveryKeptInputIsHandled) {
    const fs::path dir = fs::path(CATS_SOURCE_DIR) / "tests/src/net/corpus-regressions";
    ASSERT_TRUE(fs::is_directory(dir));
    std::map<std::string, int> replayed;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::string kind = name.substr(0, name.find('-'));
        auto it = Checks().find(kind);
        if (it == Checks().end() || name.find('-') == std::string::npos) {
            ADD_FAILURE() << name << ": unknown kind of regression input";
            continue;
        }
        Replay(entry.path(), it->second);
        ++replayed[kind];
    }
    EXPECT_GE(replayed["frame"], 1);
    EXPECT_GE(replayed["json"], 1);
}

TEST(CorpusRegressionTest, EverySeedOfTheFuzzTargetsIsHandled) {
    const fs::path root = fs::path(CATS_SOURCE_DIR) / "fuzz/corpus";
    for (const auto& [kind, check] : Checks()) {
        const fs::path dir = root / kind;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            Replay(entry.path(), check);
            ++files;
        }
        EXPECT_GT(files, 0) << kind;
    }
}

// The checks must be able to fail: a decoded tree holding a Long that may be sent, and one
// with a Long the encoder must refuse.
TEST(CorpusRegressionTest, TheReencodingCheckAllowsOnlyTheUnsafeLongRefusal) {
    BsonMsg bson;
    fuzz_oracle::Trees t;
    JsonData* safe = t.keep(JsonData::Create());
    safe->Set("n", int64_t{BsonMsg::double_safe_max});
    EXPECT_EQ(fuzz_oracle::CheckReencoding(bson, safe, 64), "");

    JsonData* unsafe = t.keep(JsonData::Create());
    unsafe->Set("list", JsonData::Create());
    (*unsafe)["list"].Add(int64_t{1} << 60);
    EXPECT_FALSE(fuzz_oracle::HoldsUnsafeLong(safe));
    EXPECT_TRUE(fuzz_oracle::HoldsUnsafeLong(unsafe));
    EXPECT_EQ(fuzz_oracle::CheckReencoding(bson, unsafe, 64), "");

    // Too small a room for the body is a failure, not the allowed refusal.
    JsonData* big = t.keep(JsonData::Create());
    big->Set("s", std::string(5000, 'x'));
    EXPECT_NE(fuzz_oracle::CheckReencoding(bson, big, 0), "");
}

}  // namespace
