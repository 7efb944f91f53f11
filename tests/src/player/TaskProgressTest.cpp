// Tests src/player/TaskProgress.h: building the task list and counting progress.
#include <gtest/gtest.h>

#include "engine/prefs/Prefs.h"
#include "src/player/DayRollover.h"
#include "src/player/TaskProgress.h"
#include "src/tables/missionAndAchievementData.h"
#include "tests/src/player/SpineFixture.h"

namespace {

using Player::TaskProgress;

// The numbers do not follow the order of events: an entry starts at 1, goes to 0 when its goal is
// reached and to 2 once the reward is taken. The JSON lists below write the same numbers out.
constexpr int kCanReceive = 0, kUnReceived = 1, kAlreadyReceive = 2;

class TaskProgressTest : public spine_test::SpineTest {
protected:
    // The base set-up has to come first, since it opens the store and makes `records` current, and
    // building the list writes to both. The table must also be in place before the build, which
    // takes missing entries from its rows.
    void SetUp() override {
        SpineTest::SetUp();
        // 1: merge 3 times today; 2: watch 2 adverts; 3: make two level-5 cats; 4: one level-4 cat.
        spine_test::installTable<missionAndAchievementData>(R"([
            {"ID":1,"Type":1,"SubType":1,"Condition":{"DailyMergeTarget":3}},
            {"ID":2,"Type":1,"SubType":2,"Condition":{"ADTarget":2}},
            {"ID":3,"Type":2,"SubType":3,"Condition":{"TotalMerge":{"Lv":5,"Count":2}}},
            {"ID":4,"Type":2,"SubType":3,"Condition":{"TotalMerge":{"Lv":4,"Count":1}}}])");
        TaskProgress::buildFromServer(engine::json::parse("[]"));
    }

    // Searches by ID because list order can differ from table order. The reference points into the
    // live list, so call it again after a rebuild instead of keeping it. An unknown ID throws,
    // which fails the test.
    const Player::missionAndAchievement& entry(int32_t id) {
        for (const auto& m : records.MissionAndAchievement().missionAndAchievementList) {
            if (m.ID == id) return m;
        }
        throw std::runtime_error("no entry " + std::to_string(id));
    }
};

TEST_F(TaskProgressTest, EmptyServerListStartsEveryTaskFresh) {
    const auto& list = records.MissionAndAchievement().missionAndAchievementList;
    ASSERT_EQ(list.size(), 4u);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].ID, static_cast<int32_t>(i + 1));
        EXPECT_EQ(list[i].AccomplishNumber, 0);
        EXPECT_EQ(list[i].State, kUnReceived);
    }
    EXPECT_EQ(list[0].Type, 1);
    EXPECT_EQ(list[2].Type, 2);
    // Building also writes the list to the store, not just to memory.
    EXPECT_TRUE(engine::Prefs::hasKey("MissionAndAchievement"));
}

TEST_F(TaskProgressTest, ServerListIsKeptInItsOrderAndCompletedFromTheTable) {
    TaskProgress::buildFromServer(engine::json::parse(R"([
        {"ID":3,"AccomplishNumber":1,"State":1,"Type":2},
        {"ID":99,"AccomplishNumber":7,"State":2,"Type":1},
        {"ID":1,"AccomplishNumber":3,"State":0,"Type":1}])"));
    const auto& list = records.MissionAndAchievement().missionAndAchievementList;
    std::vector<int32_t> ids;
    for (const auto& m : list) ids.push_back(m.ID);
    // The server's 3, 99, 1 stay in front, then rows 2 and 4, which it did not send, follow in
    // table order.
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 99, 1, 2, 4}));
    EXPECT_EQ(entry(3).AccomplishNumber, 1);
    EXPECT_EQ(entry(99).AccomplishNumber, 7);  // its row is gone, the entry stays
    EXPECT_EQ(entry(2).State, kUnReceived);

    // A malformed list changes nothing.
    EXPECT_THROW(TaskProgress::buildFromServer(engine::json::parse(R"([{"ID":"x"}])")),
                 engine::JsonError);
    // `list` refers to the live records, so five entries here mean the throw came before anything
    // was replaced.
    EXPECT_EQ(list.size(), 5u);
}

TEST_F(TaskProgressTest, CompletingTheListAddsOnlyMissingRowsAndKeepsProgress) {
    // A list from before the table gained rows 3 and 4, with progress in it.
    Player::MissionAndAchievement old;
    // IDs 2 and 1 stand in reverse of table order, so a sorted or rebuilt list would show.
    old.missionAndAchievementList = {{.ID = 2, .AccomplishNumber = 1, .State = 1, .Type = 1},
                                     {.ID = 1, .AccomplishNumber = 2, .State = 1, .Type = 1}};
    records.setMissionAndAchievement(old);
    TaskProgress::completeFromTable();
    std::vector<int32_t> ids;
    for (const auto& m : records.MissionAndAchievement().missionAndAchievementList)
        ids.push_back(m.ID);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 1, 3, 4}));
    EXPECT_EQ(entry(1).AccomplishNumber, 2);
    EXPECT_EQ(entry(4).State, kUnReceived);
    const std::string stored = engine::Prefs::getString("MissionAndAchievement");
    // Row 4 was only just added, so finding it in the text proves the completed list was written
    // back.
    EXPECT_NE(stored.find("\"ID\":4"), std::string::npos);

    // A complete list is left as it is, and not stored again.
    engine::Prefs::setString("MissionAndAchievement", "kept");
    // Any write would replace the marker text "kept", so its survival shows that nothing was
    // stored.
    TaskProgress::completeFromTable();
    EXPECT_EQ(records.MissionAndAchievement().missionAndAchievementList.size(), 4u);
    EXPECT_EQ(engine::Prefs::getString("MissionAndAchievement"), "kept");
}

TEST_F(TaskProgressTest, DailyMergeMissionStopsAtItsGoal) {
    // The fourth merge goes one past the goal of 3: the counts run 1, 2, 3, 3 and the states 1, 1,
    // 0, 0.
    for (int merge = 1; merge <= 4; ++merge) {
        TaskProgress::SetTaskState(1);
        EXPECT_EQ(entry(1).AccomplishNumber, std::min(merge, 3)) << merge;
        EXPECT_EQ(entry(1).State, merge < 3 ? kUnReceived : kCanReceive) << merge;
    }
    EXPECT_EQ(entry(2).AccomplishNumber, 0);  // adverts are another goal
    EXPECT_EQ(entry(3).AccomplishNumber, 0);  // achievements are another pass

    TaskProgress::SetTaskState(2);
    TaskProgress::SetTaskState(2);
    EXPECT_EQ(entry(2).State, kCanReceive);
}

TEST_F(TaskProgressTest, AchievementCountsOnlyItsLevel) {
    // The argument is the level of the cat made and must match the row exactly: level 4 completes
    // row 4 at once, while row 3 needs two cats of level 5.
    TaskProgress::SetAchievementState(4);
    EXPECT_EQ(entry(3).AccomplishNumber, 0);
    EXPECT_EQ(entry(4).State, kCanReceive);
    TaskProgress::SetAchievementState(5);
    EXPECT_EQ(entry(3).State, kUnReceived);
    TaskProgress::SetAchievementState(5);
    EXPECT_EQ(entry(3).AccomplishNumber, 2);
    EXPECT_EQ(entry(3).State, kCanReceive);
    EXPECT_EQ(entry(1).AccomplishNumber, 0);
}

TEST_F(TaskProgressTest, TakenMissionWaitsForTheNextDay) {
    for (int i = 0; i < 3; ++i) TaskProgress::SetTaskState(1);
    // Claims the reward by hand. Index 0 is task 1 because the list was built from the table
    // alone.
    records.MissionAndAchievement().missionAndAchievementList[0].State = kAlreadyReceive;
    TaskProgress::SetTaskState(1);
    EXPECT_EQ(entry(1).AccomplishNumber, 3);
    EXPECT_EQ(entry(1).State, kAlreadyReceive);

    // Asserted because the checks below depend on the new day: the rollover clears both count and
    // state, so the next merge gives 1 and not 4.
    ASSERT_TRUE(Player::DayRollover::CheckDiffDay(spine_test::kMarch31LateLocal));
    TaskProgress::SetTaskState(1);
    EXPECT_EQ(entry(1).AccomplishNumber, 1);
    EXPECT_EQ(entry(1).State, kUnReceived);
}

TEST_F(TaskProgressTest, MissingRowEndsThePassUnstored) {
    TaskProgress::buildFromServer(engine::json::parse(R"([
        {"ID":1,"AccomplishNumber":0,"State":1,"Type":1},
        {"ID":50,"AccomplishNumber":0,"State":1,"Type":1},
        {"ID":2,"AccomplishNumber":0,"State":1,"Type":1}])"));
    // Taken straight after the build, which stores the list, as the text to compare with once both
    // passes have run.
    const std::string stored = engine::Prefs::getString("MissionAndAchievement");
    TaskProgress::SetTaskState(2);
    EXPECT_EQ(entry(2).AccomplishNumber, 0);  // behind the missing row: never reached
    TaskProgress::SetTaskState(1);
    EXPECT_EQ(entry(1).AccomplishNumber, 1);  // before it: counted in memory
    // A pass walks the list in order and stores only at its end. Entry 50 stops it first, so even
    // the progress of entry 1 stays out of the store.
    EXPECT_EQ(engine::Prefs::getString("MissionAndAchievement"), stored);
}

}  // namespace
