// Tests app/bots/levelup_ad.bot and ufo_ad.bot: the `cats` program played headless by a bot with
// the deployment's house adverts, and what the records hold afterwards. A fresh player's
// level-ups are paid double through the advert; a player who taps the UFO and watches its advert
// gets the four airdrop boxes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/prefs/Prefs.h"
#include "src/player/JsonHelper.h"
#include "src/player/PlayerData.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Result = CommandResult;

Result run(const std::string& args) {
    return runCommand(CATS_PROGRAM " " + args);
}

class RewardBotTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "data"); }

    std::optional<Player::PlayerData> player() const {
        engine::Prefs::open(dir_ / "data" / "prefs.db");
        auto pd = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
        engine::Prefs::close();
        return pd;
    }
    std::string data() const { return "--data-dir " + (dir_ / "data").string(); }
    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir_ = temp_.path();
};

// Level rows 2 to 4 pay 2 diamonds each; a doubled reward is 4. New-cat panels are closed with
// their plain button, so no other diamonds come in.
TEST_F(RewardBotTest, AFreshPlayersLevelUpsArePaidDoubleThroughTheHouseAdvert) {
    const Result played =
        run("--headless --bot " CATS_SOURCE_DIR "/app/bots/levelup_ad.bot " + data());
    ASSERT_EQ(played.code, 0) << played.output;
    const auto pd = player();
    ASSERT_TRUE(pd);
    ASSERT_GE(pd->Level(), 2);
    ASSERT_LE(pd->Level(), 4) << "the diamonds below assume levels 2 to 4";
    EXPECT_EQ(pd->CurDiamond, 4 * (pd->Level() - 1));
}

// The draw is made certain with a content folder whose airdrop table holds only the four-cat row
// (everything else links to the real content).
TEST_F(RewardBotTest, TheUfoAdvertGivesItsFourBoxes) {
    const fs::path content = dir_ / "content";
    fs::create_directories(content / "tables");
    for (const auto& e : fs::directory_iterator(CATS_CONTENT_DIR))
        if (e.path().filename() != "tables")
            fs::create_directory_symlink(e.path(), content / e.path().filename());
    for (const auto& e : fs::directory_iterator(fs::path(CATS_CONTENT_DIR) / "tables"))
        if (e.path().filename() != "airdrop.bytes")
            fs::create_symlink(e.path(), content / "tables" / e.path().filename());
    std::ofstream(content / "tables" / "airdrop.bytes")
        << R"({"JsonUtility": [{"ID": 1, "type": 0, "weight": 40, "description": 36001,
              "priceDiamond": 10}]})";

    // A player of level 3 with a merge behind them, cats on four of the cells.
    Player::PlayerData start;
    start.setLevel(3);
    start.guide = 1;
    start.CurGoldString = "500";
    for (int32_t i = 0; i < 4; ++i) {
        Player::CatAllData cat;
        cat.Guid = 1000 + i;
        cat.Index = i;
        cat.CatId = 1 + i % 2;
        start.CatAllDataList.push_back(cat);
    }
    engine::Prefs::open(dir_ / "data" / "prefs.db");
    JsonHelper::Save(CacheKey::PlayerData, start);
    engine::Prefs::close();

    const Result played = run("--headless --bot " CATS_SOURCE_DIR "/app/bots/ufo_ad.bot " + data() +
                              " --content " + content.string());
    ASSERT_EQ(played.code, 0) << played.output;
    const auto pd = player();
    ASSERT_TRUE(pd);
    int boxes = 0;
    for (const auto& b : pd->AirdropCatIdList) boxes += b.BoxType == 2;
    for (const auto& r : pd->CatAllDataList) boxes += r.BoxType == 2;
    EXPECT_EQ(boxes, 4);
    EXPECT_EQ(pd->CurDiamond, 0);  // the advert, not diamonds
}

}  // namespace
