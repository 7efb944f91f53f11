// Inputs that once broke a decoder (found by the fuzz targets) stay decodable or cleanly
// refused, and whatever decodes survives encoding again. File names start with the decoder:
// bson-, frame- or json-.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "src/net/BsonMsg.h"
#include "src/net/JsonExt.h"
#include "src/net/NetJsonMsg.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file unchanged, since binary mode stops newline translation. A file that can't
// be opened yields an empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CheckBson(std::vector<uint8_t> body) {
    BsonMsg bson;
    JsonPtr tree;
    try {
        tree = bson.Deserialize(body.data(), 0, static_cast<int>(body.size()));
    } catch (const BsonException&) {
        return;
    }
    // Sized from the input with a fixed margin, so a 10-byte body gets 104 bytes and an empty one
    // still gets 64.
    std::vector<uint8_t> again(body.size() * 4 + 64);
    int end = 0;
    try {
        end = bson.Serialize(tree.get(), again.data(), static_cast<int>(again.size()), 0);
    } catch (const BsonException& e) {
        // A wide integer beyond the safe range decodes but may not be sent on.
        EXPECT_STREQ(e.what(), "bson object number is exceed double safe value");
        return;
    }
    // Outside any try block on purpose: what the encoder has just written must decode, so an
    // exception here fails the test.
    JsonPtr back = bson.Deserialize(again.data(), 0, end);
    EXPECT_TRUE(JsonData::DeepEquals(tree.get(), back.get()));
}

void CheckJson(const std::vector<uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    JsonPtr tree;
    try {
        tree = JsonExt::Parse(text);
    } catch (const std::exception&) {
        return;
    }
    // A parse may also end without a tree and without throwing; toJson below needs a node.
    if (!tree) return;
    JsonPtr back = JsonExt::Parse(tree->toJson());
    EXPECT_TRUE(JsonData::DeepEquals(tree.get(), back.get())) << text << " -> " << tree->toJson();
}

void CheckFrames(std::vector<uint8_t> stream) {
    NetJsonMsg codec(1024, 8);
    std::array<uint8_t, 16> zero{};
    codec.change_darr(zero.data(), 16);
    int at = 0;
    try {
        for (;;) {
            int size = 0;
            JsonPtr m = codec.Decode(stream.data(), at, static_cast<int>(stream.size()) - at, size);
            if (!m) break;
            // A frame that claimed no bytes would leave `at` in place and decode the same spot
            // forever, so the assertion leaves the function.
            ASSERT_GT(size, 0);
            at += size;
        }
    } catch (const std::exception&) {
    }
    // Reached after a null result and after an exception alike; `at` then holds the total size of
    // the frames that did decode.
    EXPECT_LE(at, static_cast<int>(stream.size()));
}

TEST(CorpusRegressionTest, EveryKeptInputIsHandled) {
    fs::path dir = fs::path(CATS_SOURCE_DIR) / "tests/src/net/corpus-regressions";
    // Asserted first because directory_iterator throws on a path that isn't there.
    ASSERT_TRUE(fs::is_directory(dir));
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // Adds the file name to any failure reported inside the helpers, which see only bytes.
        SCOPED_TRACE(name);
        auto bytes = ReadFile(entry.path());
        if (name.rfind("bson-", 0) == 0)
            CheckBson(bytes);
        else if (name.rfind("json-", 0) == 0)
            CheckJson(bytes);
        else if (name.rfind("frame-", 0) == 0)
            CheckFrames(bytes);
        else
            ADD_FAILURE() << "unknown kind of regression input";
        ++files;
    }
    // Without this an empty directory would pass with nothing checked.
    EXPECT_GT(files, 0);
}

}  // namespace
