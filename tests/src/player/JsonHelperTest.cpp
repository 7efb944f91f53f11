// Tests src/player/JsonHelper.h: records in the key-value store.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "src/player/JsonHelper.h"
#include "src/player/PlayerData.h"
#include "tests/src/player/SpineFixture.h"

namespace {

class JsonHelperTest : public spine_test::SpineTest {};

TEST_F(JsonHelperTest, DerivedRecordKeyIsRefusedBothWays) {
    Player::PlayerInfoData info;
    info.SpeedUpTime = 5;
    JsonHelper::Save(CacheKey::PlayerInfoData, info);
    EXPECT_FALSE(engine::Prefs::hasKey("PlayerInfoData"));

    engine::Prefs::setString("PlayerInfoData", R"({"SpeedUpTime":7})");
    EXPECT_FALSE(JsonHelper::Read<Player::PlayerInfoData>(CacheKey::PlayerInfoData).has_value());
}

TEST_F(JsonHelperTest, BigGoldSurvivesStoreFlushAndReopen) {
    Player::PlayerData p;
    p.setCurGold(BigGold::parse("12345678901234567890123"));
    p.Name = "Nyan";
    JsonHelper::Save(CacheKey::PlayerData, p);
    ASSERT_TRUE(engine::Prefs::save());
    engine::Prefs::close();
    engine::Prefs::open(dir.path() / "prefs.db");

    auto back = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->CurGold().toString(), "12345678901234567890123");
    EXPECT_EQ(back->Name, "Nyan");
}

TEST_F(JsonHelperTest, UnreadableTextGivesNothingAndIsLogged) {
    const char* broken[] = {"{", "[]", R"({"Level":"high"})", R"({"CurGold":"12"})", "not json"};
    for (const char* text : broken) {
        engine::LogCapture log;
        engine::Prefs::setString("PlayerData", text);
        EXPECT_FALSE(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData).has_value())
            << text;
        EXPECT_EQ(log.count(engine::LogKind::Error), 1u) << text;
        EXPECT_EQ(engine::Prefs::getString("PlayerData.unreadable"), text);  // kept, not lost
    }
    EXPECT_FALSE(JsonHelper::Read<Player::Shop>(CacheKey::Shop).has_value());  // nothing stored
    // The accessor then starts a fresh record.
    EXPECT_EQ(records.PlayerData().Level(), 1);
}

// A name from the server that is not UTF-8, or a number that overflowed, once stopped every
// later save of the record: the player's progress silently stopped being stored.
TEST_F(JsonHelperTest, OneFieldThatCannotBeWrittenDoesNotStopTheRecordFromBeingStored) {
    Player::PlayerData p;
    p.Name = "\xff\xfe Tom";  // not UTF-8
    p.ProfitSpeedUp = std::numeric_limits<double>::infinity();
    p.AirdropGain = std::nanf("");
    p.setCurGold(BigGold::parse("1234"));
    p.CurrentMaxLv = 7;
    engine::LogCapture log;
    JsonHelper::Save(CacheKey::PlayerData, p);
    EXPECT_TRUE(log.contains("PlayerData"));
    EXPECT_TRUE(log.contains("'ProfitSpeedUp'"));

    auto back = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Name, "\xef\xbf\xbd\xef\xbf\xbd Tom");
    EXPECT_EQ(back->ProfitSpeedUp, 0.0);
    EXPECT_EQ(back->AirdropGain, 0.0f);
    EXPECT_EQ(back->CurGold().toString(), "1234");
    EXPECT_EQ(back->CurrentMaxLv, 7);

    // And every later save is stored as well, without saying the same again.
    p.CurrentMaxLv = 8;
    engine::LogCapture again;
    JsonHelper::Save(CacheKey::PlayerData, p);
    EXPECT_EQ(JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData)->CurrentMaxLv, 8);
    EXPECT_EQ(again.count(engine::LogKind::Error), 0u);
}

}  // namespace
