// Tests src/player/DayRollover.h: local calendar days and the daily resets.
#include <gtest/gtest.h>

#include "engine/prefs/Prefs.h"
#include "src/player/DayRollover.h"
#include "src/player/JsonHelper.h"
#include "src/tables/GameConfigData.h"
#include "tests/src/player/SpineFixture.h"

namespace {

using Player::DayRollover;

// Unix seconds of a local wall time in UTC+8.
int64_t local(int y, int mo, int d, int h, int mi, int s) {
    engine::LocalDateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return engine::TimeZone::fixed(spine_test::kZone).fromLocal(t);
}

class DayRolloverTest : public spine_test::SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        auto& list = records.MissionAndAchievement().missionAndAchievementList;
        list = {{1, 3, 0, 1}, {2, 5, 2, 1}, {3, 4, 0, 2}};  // two missions, one achievement
    }
};

TEST_F(DayRolloverTest, DaysAreLocalCalendarDates) {
    struct Case {
        int64_t a, b;
        int32_t days;
    };
    const Case cases[] = {
        {local(2026, 3, 31, 0, 0, 1), local(2026, 3, 31, 23, 59, 59), 0},
        {local(2026, 3, 31, 23, 59, 59), local(2026, 4, 1, 0, 0, 1), 1},
        {local(2026, 4, 1, 0, 0, 1), local(2026, 3, 31, 23, 59, 59), 1},  // no sign
        {local(2026, 3, 31, 12, 0, 0), local(2026, 4, 1, 12, 0, 0), 1},
        {local(2026, 12, 31, 23, 0, 0), local(2027, 1, 1, 1, 0, 0), 1},
        {local(2024, 2, 28, 12, 0, 0), local(2024, 3, 1, 12, 0, 0), 2},  // leap year
        {local(2026, 2, 28, 12, 0, 0), local(2026, 3, 1, 12, 0, 0), 1},
        // 07:00 and 09:00 local are one UTC date apart (23:00 and 01:00 UTC) but the same day here.
        {local(2026, 5, 10, 7, 0, 0), local(2026, 5, 10, 9, 0, 0), 0},
        // 23:30 local and 00:30 next day are the same UTC date (15:30, 16:30 UTC).
        {local(2026, 5, 10, 23, 30, 0), local(2026, 5, 11, 0, 30, 0), 1},
        {0, local(1970, 1, 1, 12, 0, 0), 0},  // 08:00 local on the 1st for 0
        {0, local(2026, 3, 31, 12, 0, 0), 20543},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayRollover::diffDays(c.a, c.b), c.days) << c.a << " " << c.b;
    }
}

TEST_F(DayRolloverTest, DailyResetOncePerDayAndNotWhenTheClockWentBack) {
    auto& player = records.PlayerData();
    const auto& list = records.MissionAndAchievement().missionAndAchievementList;
    const int64_t day1 = local(2026, 3, 31, 23, 59, 0);

    // A first check (stamp 0) resets at once and records the day.
    EXPECT_TRUE(DayRollover::CheckDiffDay(day1));
    EXPECT_EQ(player.taskrftime, day1);
    EXPECT_EQ(list[0].AccomplishNumber, 0);
    EXPECT_EQ(list[0].State, 1);
    EXPECT_EQ(list[1].State, 1);             // a taken mission is open again
    EXPECT_EQ(list[2].AccomplishNumber, 4);  // achievements never reset
    EXPECT_EQ(list[2].State, 0);
    EXPECT_TRUE(engine::Prefs::hasKey("MissionAndAchievement"));
    EXPECT_NE(engine::Prefs::getString("PlayerData").find("\"taskrftime\":1774972740"),
              std::string::npos);

    records.MissionAndAchievement().missionAndAchievementList[0].AccomplishNumber = 2;
    EXPECT_FALSE(DayRollover::CheckDiffDay(day1 + 50));  // same day, 23:59:50
    EXPECT_EQ(list[0].AccomplishNumber, 2);

    // The clock goes back a day: no reset, and none on its "new" day either.
    EXPECT_FALSE(DayRollover::CheckDiffDay(day1 - 86400));
    EXPECT_FALSE(DayRollover::CheckDiffDay(day1 - 3600));
    EXPECT_EQ(list[0].AccomplishNumber, 2);

    EXPECT_TRUE(DayRollover::CheckDiffDay(day1 + 61));  // 00:00:01 on April 1st
    EXPECT_EQ(list[0].AccomplishNumber, 0);
    EXPECT_EQ(player.taskrftime, day1 + 61);
}

TEST_F(DayRolloverTest, ChallengeTriesComeBackWithTheDay) {
    GameConfigData::challengeNumber = 3;
    auto& map = records.PlayMapInfoData();
    map.challengeNumber = 0;
    map.alreadychallenged = true;
    map.IschallengeRelive = 2;
    map.m_Relivenum = 9;
    int refreshed = 0;
    GameHooks::instance().refreshChallengeLine = [&] { ++refreshed; };

    const int64_t now = local(2026, 4, 2, 8, 0, 0);
    EXPECT_TRUE(DayRollover::PlayInfoRelivetime(now));
    EXPECT_EQ(map.challengeNumber, 3);
    EXPECT_FALSE(map.alreadychallenged);
    EXPECT_EQ(map.IschallengeRelive, 0);
    EXPECT_EQ(map.m_Relivenum, 9);  // revives in total never reset
    EXPECT_EQ(map.m_Relivetime, now);
    EXPECT_TRUE(engine::Prefs::hasKey("PlayerMapInfo"));
    EXPECT_EQ(refreshed, 0);  // no main screen

    GameHooks::instance().hasMainScreen = [] { return true; };
    map.challengeNumber = 1;
    EXPECT_FALSE(DayRollover::PlayInfoRelivetime(now + 3600));
    EXPECT_FALSE(DayRollover::PlayInfoRelivetime(now - 86400));
    EXPECT_EQ(map.challengeNumber, 1);
    EXPECT_TRUE(DayRollover::PlayInfoRelivetime(now + 86400));
    EXPECT_EQ(map.challengeNumber, 3);
    EXPECT_EQ(refreshed, 1);
}

TEST_F(DayRolloverTest, ClosedBoxesCountDownAgainAfterARestart) {
    auto& board = records.PlayerData().CatAllDataList;
    board.resize(3);
    board[0].IsBox = true;
    board[0].IsSetfreeRoleBoxShowTime = true;
    board[1].IsSetfreeRoleBoxShowTime = true;  // an open cat keeps its flag
    board[2].IsBox = true;
    DayRollover::ResetCatBoxShowTime();
    EXPECT_FALSE(board[0].IsSetfreeRoleBoxShowTime);
    EXPECT_TRUE(board[1].IsSetfreeRoleBoxShowTime);
    EXPECT_FALSE(board[2].IsSetfreeRoleBoxShowTime);
}

TEST_F(DayRolloverTest, ResetOfLocalProgressKeepsOfflineTimeAndSettings) {
    for (const char* key :
         {"PlayerData", "PlayerInfoData", "SignInListData", "MissionAndAchievement", "Shop",
          "PlayerMapInfo", "OfflineProfitInfo", "language"}) {
        engine::Prefs::setString(key, "{}");
    }
    DayRollover::resetLocalProgress();
    for (const char* gone : {"PlayerData", "PlayerInfoData", "SignInListData",
                             "MissionAndAchievement", "Shop", "PlayerMapInfo"}) {
        EXPECT_FALSE(engine::Prefs::hasKey(gone)) << gone;
    }
    EXPECT_TRUE(engine::Prefs::hasKey("OfflineProfitInfo"));
    EXPECT_TRUE(engine::Prefs::hasKey("language"));
}

}  // namespace
