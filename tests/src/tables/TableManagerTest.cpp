// Tests src/tables/TableManager.h: the load order, per-language tables, the first-load-once
// rule, s_bFinish, and that one broken table does not stop the rest.
#include "src/tables/TableManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/tables/challengeData.h"
#include "src/tables/languageData.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/tables/playerData.h"
#include "src/tables/tipsData.h"

namespace fs = std::filesystem;

namespace {

using engine::LogCapture;
using engine::LogKind;

// Gives an empty string both when no language table is live and when the id has no row, so a
// failed load shows up as a text mismatch, not a null dereference.
std::string textOf(int32_t id) {
    const auto* row = TableWrapper<languageData>::Instance
                          ? TableWrapper<languageData>::Instance->GetData(id)
                          : nullptr;
    return row ? row->txt : std::string();
}

// A private copy of the built-in tables that a test may break.
class TableFolder {
public:
    TableFolder() {
        dir_ = fs::temp_directory_path() /
               ("cats_tables_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run can leave the folder behind, and copy_file without an overwrite
        // option throws when the target exists, so the folder has to start out empty.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& f : fs::directory_iterator(BuiltinTableLoader::defaultFolder())) {
            fs::copy_file(f.path(), dir_ / f.path().filename());
        }
    }
    ~TableFolder() { fs::remove_all(dir_); }
    void overwrite(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / (name + ".bytes"), std::ios::binary | std::ios::trunc) << text;
    }
    void remove(const std::string& name) { fs::remove(dir_ / (name + ".bytes")); }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

class TableManagerTest : public ::testing::Test {
protected:
    // The live tables and s_bFinish are static and outlast a test. Without the unloads, the
    // first-load rule would keep the language an earlier test had loaded, and the null checks
    // would see old tables.
    void SetUp() override {
        TableWrapper<languageData>::unload();
        TableWrapper<tipsData>::unload();
        TableWrapper<catData>::unload();
        TableWrapper<playerData>::unload();
        TableWrapper<missionAndAchievementData>::unload();
        TableManager::s_bFinish = false;
        TableManager::setLanguageSuffixSource(nullptr);
    }
    void TearDown() override {
        // Tests pass the address of a loader on their own stack, which is gone when TearDown runs,
        // so the manager must let go of it here. Null brings back the built-in content for the
        // next test.
        TableManager::setLoader(nullptr);
        TableManager::setLanguageSuffixSource(nullptr);
    }
};

TEST_F(TableManagerTest, LoadsEveryBuiltInTableWithoutAnError) {
    LogCapture log;
    TableManager::firstLoadTablesNow();
    TableManager::loadTablesNow();
    for (const auto& m : log.messages()) {
        EXPECT_LT(m.kind, LogKind::Warning) << m.text;
    }
    EXPECT_TRUE(TableManager::s_bFinish);
    ASSERT_NE(TableWrapper<catData>::Instance, nullptr);
    ASSERT_NE(TableWrapper<challengeData>::Instance, nullptr);
    EXPECT_EQ(textOf(40062), "Not enough gold");
}

TEST_F(TableManagerTest, PathsFollowTheLoadOrderWithTheLanguageOnThreeTables) {
    const auto paths = TableManager::tablePaths("_vi");
    // Indexes 0 to 27. LoadTables asks for only 24 tables, as its test below counts; the language
    // table is among those left to FirstLoadTables.
    ASSERT_EQ(paths.size(), 28u);
    EXPECT_EQ(paths[0], "Table/language_vi");
    EXPECT_EQ(paths[1], "Table/tips_vi");
    EXPECT_EQ(paths[2], "Table/UIForm");
    EXPECT_EQ(paths[3], "Table/ABLoad");
    EXPECT_EQ(paths[4], "Table/player");
    EXPECT_EQ(paths[5], "Table/cat");
    EXPECT_EQ(paths[9], "Table/config");
    EXPECT_EQ(paths[24], "Table/announcementText_vi");
    EXPECT_EQ(paths[27], "Table/challenge");
    // Every one of them is in the built-in content, in each language we ship.
    for (const char* suffix : {"_zh_Hans", "_zh_Hant", "_en", "_vi"}) {
        for (const auto& p : TableManager::tablePaths(suffix)) {
            auto request = tableTextLoader().LoadTable(p);
            // The built-in loader answers at once, so result() can be read without a scheduler.
            // The loops make 4 x 28 = 112 requests. gtest evaluates the streamed part only on a
            // failure, so error() is not called on a result that holds text.
            EXPECT_TRUE(request->result()) << p << ": " << request->result().error();
        }
    }
}

TEST_F(TableManagerTest, FirstLoadHappensOncePerProcessEvenWhenTheLanguageChanges) {
    TableManager::setLanguageSuffixSource([] { return std::string("_zh_Hans"); });
    TableManager::firstLoadTablesNow();
    EXPECT_EQ(textOf(40062), "金币不足");
    const auto* first = TableWrapper<languageData>::Instance;

    TableManager::setLanguageSuffixSource([] { return std::string("_en"); });
    TableManager::firstLoadTablesNow();
    // Pointer and text are both compared: a reload would have installed another table object with
    // the English text, since the source now answers _en.
    EXPECT_EQ(TableWrapper<languageData>::Instance, first);
    EXPECT_EQ(textOf(40062), "金币不足");

    // The routine form keeps the same rule.
    engine::Time time;
    engine::RoutineScheduler scheduler(time);
    auto handle = scheduler.start(TableManager::FirstLoadTables());
    // Done without a single tick: with the tables already live there is nothing to wait for, and
    // start() runs the routine to its end.
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(TableWrapper<languageData>::Instance, first);
}

TEST_F(TableManagerTest, ABrokenTableKeepsItsStateAndTheNextOneStillLoads) {
    TableFolder folder;
    BuiltinTableLoader loader(folder.dir());
    TableManager::setLoader(&loader);

    TableManager::loadTablesNow();
    const auto* goodCats = TableWrapper<catData>::Instance;
    ASSERT_NE(goodCats, nullptr);
    const size_t catCount = goodCats->GetDictionary().size();

    struct Case {
        const char* what;
        std::string text;  // empty: the file is missing
    };
    // Each text fails at another stage: reading the JSON, indexing the rows, converting a field
    // (PriceGold is text, not a number), and finding the file.
    const Case cases[] = {
        {"not JSON", "{\"JsonUtility\": [ {\"ID\": 1, "},
        {"duplicate id", R"({"JsonUtility":[{"ID":1,"Lv":1},{"ID":1,"Lv":2}]})"},
        {"wrong field type", R"({"JsonUtility":[{"ID":1,"PriceGold":100}]})"},
        {"missing file", ""},
    };
    for (const Case& c : cases) {
        if (c.text.empty()) {
            folder.remove("cat");
        } else {
            folder.overwrite("cat", c.text);
        }
        // Emptied in each round, so that a non-null Instance afterwards proves this pass loaded it
        // and not an earlier one.
        TableWrapper<missionAndAchievementData>::unload();
        LogCapture log;
        TableManager::loadTablesNow();
        EXPECT_EQ(log.count(LogKind::Error), 1u) << c.what;
        EXPECT_TRUE(log.contains("Table/cat")) << c.what;
        EXPECT_EQ(TableWrapper<catData>::Instance, goodCats) << c.what;
        EXPECT_EQ(goodCats->GetDictionary().size(), catCount) << c.what;
        // The table after it in the load order came in regardless, and the set counts as done.
        EXPECT_NE(TableWrapper<missionAndAchievementData>::Instance, nullptr) << c.what;
        EXPECT_TRUE(TableManager::s_bFinish) << c.what;
    }
}

// Answers every request one frame later, as a package loader would.
class NextFrameLoader final : public ITableTextLoader {
public:
    std::shared_ptr<TableTextRequest> LoadTable(const std::string& path) override {
        auto request = std::make_shared<TableTextRequest>();
        waiting.emplace_back(path, request);
        return request;
    }
    void answerAll() {
        // The queue is taken out before anything is answered, so a request made during the loop
        // would join the next batch and not disturb the iteration. clear() is needed because a
        // moved-from vector has unspecified contents.
        auto now = std::move(waiting);
        waiting.clear();
        for (auto& [path, request] : now) {
            auto real = builtin.LoadTable(path);
            if (!real->result()) {
                request->fail(real->result().error());
            } else {
                request->complete(*real->result());
            }
            ++answered;
        }
    }
    BuiltinTableLoader builtin;
    std::vector<std::pair<std::string, std::shared_ptr<TableTextRequest>>> waiting;
    int answered = 0;
};

TEST_F(TableManagerTest, LoadTablesReadsOneTableAfterTheOtherAndReportsUnfinishedMeanwhile) {
    NextFrameLoader loader;
    TableManager::setLoader(&loader);
    TableManager::s_bFinish = true;  // as after an earlier complete load
    engine::Time time;
    engine::RoutineScheduler scheduler(time);
    auto handle = scheduler.start(TableManager::LoadTables());

    // start() runs up to the first wait, so the flag set to true above must already be down again.
    EXPECT_FALSE(TableManager::s_bFinish);
    int frames = 0;
    // The cap ends the test with a failed isDone() check should the routine get stuck; one table
    // per frame needs about 24 rounds.
    while (!handle.isDone() && frames < 200) {
        // Never more than one table in flight.
        EXPECT_LE(loader.waiting.size(), 1u);
        EXPECT_FALSE(TableManager::s_bFinish);
        loader.answerAll();
        time.advance(0.016f);
        scheduler.tick();
        ++frames;
    }
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(loader.answered, 24);
    EXPECT_TRUE(TableManager::s_bFinish);
    EXPECT_NE(TableWrapper<catData>::Instance, nullptr);
    EXPECT_EQ(TableWrapper<languageData>::Instance, nullptr);  // not part of this set
}

}  // namespace

namespace {

TEST(BuiltinTableLoaderTest, ReadsOnlyTablePathsInsideItsFolder) {
    TableFolder folder;
    folder.overwrite("spin", "\xEF\xBB\xBF{\"JsonUtility\":[]}");
    BuiltinTableLoader loader(folder.dir());

    auto spin = loader.LoadTable("Table/spin");
    ASSERT_TRUE(spin->isDone());
    ASSERT_TRUE(spin->result()) << spin->result().error();
    // The byte order mark some editors add is not part of the JSON text.
    EXPECT_EQ(*spin->result(), "{\"JsonUtility\":[]}");

    // Table/../secret climbs out, Table/ names nothing, Table/sub/cat goes one folder deeper, cat
    // and Other/cat lack the Table/ prefix, /etc/passwd is absolute and Table/cat.bytes carries
    // the extension itself. Table/nosuchtable is well formed but has no file.
    for (const char* path : {"Table/../secret", "Table/", "Table/sub/cat", "cat", "Other/cat",
                             "/etc/passwd", "Table/cat.bytes", "Table/nosuchtable"}) {
        auto request = loader.LoadTable(path);
        // A refusal is a finished request with an error text; one left pending would keep a
        // waiting Load from ending.
        EXPECT_TRUE(request->isDone()) << path;
        EXPECT_FALSE(request->result()) << path;
        EXPECT_FALSE(request->result().error().empty()) << path;
    }
}

}  // namespace
