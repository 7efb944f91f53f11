// Tests src/tables/TableWrapper.h: lookups, file order, the refusals that keep the live table.
#include "src/tables/TableWrapper.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "src/tables/catData.h"
#include "src/tables/freeCatData.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/tables/spinData.h"

namespace {

using engine::LogCapture;
using engine::LogKind;

class TableWrapperTest : public ::testing::Test {
protected:
    // Instance is static and outlives a test. The checks for a null spin table would fail on one
    // left by the test before.
    void SetUp() override {
        TableWrapper<spinData>::unload();
        TableWrapper<catData>::unload();
    }
};

TEST_F(TableWrapperTest, LooksUpByIdAndEnumeratesInFileOrder) {
    ASSERT_TRUE(TableWrapper<spinData>::parse(
        R"({"JsonUtility":[{"ID":5,"Weight":50},{"ID":2,"Weight":20},{"ID":9,"Weight":90},{"ID":0,"Weight":1}]})"));
    const auto* table = TableWrapper<spinData>::Instance;
    ASSERT_NE(table, nullptr);

    // The IDs 5, 2, 9, 0 are in neither rising nor falling order, so an index that sorts its keys
    // would be caught.
    std::vector<int32_t> order;
    for (const auto& [id, row] : table->GetDictionary()) {
        EXPECT_EQ(id, row.ID);
        order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{5, 2, 9, 0}));

    struct Case {
        int32_t id;
        int32_t weight;  // -1: no row
    };
    // 0 is a real ID here, so it must not be taken for "none"; -1, 3 and INT32_MIN have no row and
    // give null.
    for (const Case& c : {Case{5, 50}, Case{2, 20}, Case{9, 90}, Case{0, 1}, Case{-1, -1},
                          Case{3, -1}, Case{INT32_MIN, -1}}) {
        const spinData* row = table->GetData(c.id);
        if (c.weight < 0) {
            EXPECT_EQ(row, nullptr) << c.id;
        } else {
            ASSERT_NE(row, nullptr) << c.id;
            EXPECT_EQ(row->Weight, c.weight);
        }
    }
    // The row list is only the way in; the index holds the rows.
    EXPECT_FALSE(table->JsonUtility.has_value());
}

TEST_F(TableWrapperTest, MissingKeysStayZeroAndUnknownKeysAreIgnored) {
    ASSERT_TRUE(TableWrapper<catData>::parse(R"({"JsonUtility":[
        {"ID":3,"Lv":3,"PriceGold":"123456789012345678901234","Colour":"orange","Extra":{"a":[1]}},
        {"ID":4}]})"));
    const catData* three = TableWrapper<catData>::Instance->GetData(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->Lv, 3);
    // 24 digits, more than any 64-bit integer holds, come through whole because the price is kept
    // as text.
    EXPECT_EQ(three->PriceGold, "123456789012345678901234");
    EXPECT_EQ(three->NextCatID, 0);
    EXPECT_EQ(three->Slowdown, 0.0f);
    EXPECT_TRUE(three->Icon.empty());
    const catData* four = TableWrapper<catData>::Instance->GetData(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->Lv, 0);
}

TEST_F(TableWrapperTest, NestedRowsRead) {
    ASSERT_TRUE(TableWrapper<missionAndAchievementData>::parse(R"({"JsonUtility":[
        {"ID":7,"Type":2,"SubType":3,"Condition":{"TotalMerge":{"Lv":12,"Count":4}},"Gold":900}]})"));
    const auto* row = TableWrapper<missionAndAchievementData>::Instance->GetData(7);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Condition.TotalMerge.Lv, 12);
    EXPECT_EQ(row->Condition.TotalMerge.Count, 4);
    // DailyMergeTarget is absent from the nested object, and the zero rule holds at that depth
    // too.
    EXPECT_EQ(row->Condition.DailyMergeTarget, 0);
    EXPECT_EQ(row->Gold, 900);
}

TEST_F(TableWrapperTest, BadTextIsLoggedAndKeepsTheLiveTable) {
    struct Case {
        const char* what;
        const char* text;
        // A piece the error message must contain: the name from the path, or the field, key or
        // fault that caused the refusal.
        const char* logged;
    };
    // The numeric cases guard against silent conversion: 1.5 cut to an integer would pass as ID 1,
    // and 4294967296 is 2^32, which wrapped to 32 bits would read as Weight 0.
    const Case cases[] = {
        {"not JSON", R"({"JsonUtility":[{"ID":1,)", "spin"},
        {"not an object", R"([{"ID":1}])", "JsonUtility"},
        {"no row list", R"({"Rows":[{"ID":1}]})", "JsonUtility"},
        {"duplicate id", R"({"JsonUtility":[{"ID":1},{"ID":2},{"ID":1}]})", "duplicate ID 1"},
        {"wrong field type", R"({"JsonUtility":[{"ID":1,"Weight":"heavy"}]})", "Weight"},
        {"fraction in an integer", R"({"JsonUtility":[{"ID":1.5}]})", "ID"},
        {"integer out of range", R"({"JsonUtility":[{"ID":1,"Weight":4294967296}]})", "Weight"},
        {"empty text", "", "spin"},
        {"broken UTF-8", "{\"JsonUtility\":[{\"ID\":1,\"Icon\":\"\xff\xfe\"}]}", "UTF-8"},
    };
    for (const Case& c : cases) {
        // First load: nothing becomes live.
        TableWrapper<spinData>::unload();
        {
            LogCapture log;
            EXPECT_FALSE(TableWrapper<spinData>::parse(c.text, "Table/spin")) << c.what;
            EXPECT_EQ(TableWrapper<spinData>::Instance, nullptr) << c.what;
            EXPECT_EQ(log.count(LogKind::Error), 1u) << c.what;
            EXPECT_TRUE(log.contains(c.logged)) << c.what;
        }
        // Reload: the previous table stays live and whole.
        ASSERT_TRUE(TableWrapper<spinData>::parse(
            R"({"JsonUtility":[{"ID":1,"Weight":10},{"ID":2,"Weight":20}]})"));
        const auto* before = TableWrapper<spinData>::Instance;
        LogCapture log;
        EXPECT_FALSE(TableWrapper<spinData>::parse(c.text, "Table/spin")) << c.what;
        EXPECT_EQ(TableWrapper<spinData>::Instance, before) << c.what;
        EXPECT_EQ(before->GetDictionary().size(), 2u) << c.what;
        ASSERT_NE(before->GetData(2), nullptr);
        // The count alone would not show a partly installed table: the duplicate case also holds
        // IDs 1 and 2, but its row 2 has no Weight and would read 0, not 20.
        EXPECT_EQ(before->GetData(2)->Weight, 20) << c.what;
        EXPECT_EQ(log.count(LogKind::Error), 1u) << c.what;
    }
}

TEST_F(TableWrapperTest, RowsHandedOutBeforeAReloadStayValid) {
    ASSERT_TRUE(TableWrapper<spinData>::parse(R"({"JsonUtility":[{"ID":1,"Weight":10}]})"));
    const spinData* old = TableWrapper<spinData>::Instance->GetData(1);
    ASSERT_TRUE(TableWrapper<spinData>::parse(R"({"JsonUtility":[{"ID":1,"Weight":99}]})"));
    // The replaced table must not be freed or overwritten by parse(), since callers may still hold
    // its rows. They keep the old value, 10, until they look the row up again through Instance.
    EXPECT_EQ(old->Weight, 10);
    EXPECT_EQ(TableWrapper<spinData>::Instance->GetData(1)->Weight, 99);
}

TEST_F(TableWrapperTest, DrawRangesOnRowsCanBeRewritten) {
    ASSERT_TRUE(TableWrapper<freeCatData>::parse(
        R"({"JsonUtility":[{"ID":1,"Lv":1,"Randoms":[{"RandLv":1,"RandWeight":70},{"RandLv":2,"RandWeight":30}]}]})"));
    // Binding by reference matters: auto& changes the row inside the live table, while a copy
    // would lose the range. With weights 70 and 30 out of 100, the second entry gets the 30
    // numbers 70 to 99, after 0 to 69 for the first.
    for (auto& [id, row] : TableWrapper<freeCatData>::Instance->GetDictionary()) {
        row.Randoms[1].MinValue = 70;
        row.Randoms[1].MaxValue = 99;
    }
    const auto& r = TableWrapper<freeCatData>::Instance->GetData(1)->Randoms;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].MinValue, 70);
    EXPECT_EQ(r[1].MaxValue, 99);
}

// Answers only when the test says so, like a package loader reading on another frame.
class DeferredLoader final : public ITableTextLoader {
public:
    // Keyed by the full path passed to LoadTable(), such as Table/spin; a path without an entry is
    // answered with a failure.
    std::map<std::string, std::string> files;
    std::deque<std::pair<std::string, std::shared_ptr<TableTextRequest>>> pending;

    std::shared_ptr<TableTextRequest> LoadTable(const std::string& path) override {
        auto request = std::make_shared<TableTextRequest>();
        pending.emplace_back(path, request);
        return request;
    }
    // Answers the oldest request. Call it only when one is pending, since front() on an empty
    // deque is undefined.
    void answerNext() {
        // Copied out, since pop_front() destroys the queue's element; the shared request lives on.
        auto [path, request] = pending.front();
        pending.pop_front();
        auto it = files.find(path);
        if (it == files.end()) {
            request->fail("no such table: " + path);
        } else {
            request->complete(it->second);
        }
    }
};

TEST_F(TableWrapperTest, LoadWaitsForTheLoaderAndThenInstalls) {
    DeferredLoader loader;
    loader.files["Table/spin"] = R"({"JsonUtility":[{"ID":4,"Weight":40}]})";
    engine::Time time;
    engine::RoutineScheduler scheduler(time);
    auto handle = scheduler.start(TableWrapper<spinData>::Load("Table/spin", &loader));

    // Three ticks without an answer: the routine must keep waiting, neither giving up nor
    // installing an empty table.
    for (int frame = 0; frame < 3; ++frame) {
        time.advance(0.016f);
        scheduler.tick();
    }
    EXPECT_FALSE(handle.isDone());
    EXPECT_EQ(TableWrapper<spinData>::Instance, nullptr);

    loader.answerNext();
    time.advance(0.016f);
    scheduler.tick();
    EXPECT_TRUE(handle.isDone());
    ASSERT_NE(TableWrapper<spinData>::Instance, nullptr);
    EXPECT_EQ(TableWrapper<spinData>::Instance->GetData(4)->Weight, 40);
}

TEST_F(TableWrapperTest, AFailedReadIsLoggedAndTheRoutineEndsNormally) {
    DeferredLoader loader;
    engine::Time time;
    engine::RoutineScheduler scheduler(time);
    LogCapture log;
    auto handle = scheduler.start(TableWrapper<spinData>::Load("Table/spin", &loader));
    // files stays empty, so answerNext() fails the request.
    loader.answerNext();
    time.advance(0.016f);
    scheduler.tick();
    EXPECT_TRUE(handle.isDone());
    // A bad read ends in the log and a null Instance, not in a failed routine, so a sequence of
    // loads can go on to its next table.
    EXPECT_FALSE(handle.failed());
    EXPECT_EQ(TableWrapper<spinData>::Instance, nullptr);
    EXPECT_TRUE(log.contains("no such table: Table/spin"));

    // The synchronous path refuses a loader that has not answered yet, instead of waiting.
    EXPECT_FALSE(TableWrapper<spinData>::loadNow("Table/spin", &loader));
    // Nobody calls answerNext() while loadNow() runs, so a wait there would not end.
    EXPECT_TRUE(log.contains("answers later"));
}

}  // namespace
