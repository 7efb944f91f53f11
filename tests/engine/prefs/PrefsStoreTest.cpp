// Tests engine/prefs/PrefsStore.h: typed values, buffering until save, broken files.
#include "engine/prefs/PrefsStore.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/time/Clock.h"
#include "tests/engine/prefs/TempFolder.h"

namespace engine {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Writes through one store and reads through another on the same file, so the values checked come
// from disk and not from the first store's memory. Raw SQLite connections go around the store:
// execSql plants tables and rows in a file, creating it if needed, and one test holds a write lock
// to make a save fail. Log captures placed around opens and saves count the errors and warnings
// they cause. The fixture installs a manual clock, so the name given to a broken file can be
// predicted.
void execSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class PrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(&clock_); }
    // Runs before the fixture's members are destroyed, so the clock is withdrawn while clock_
    // still exists.
    void TearDown() override { setClock(nullptr); }

    std::filesystem::path file() const { return folder_ / "prefs.db"; }

    ManualClock clock_{1'766'000'000'000};
    // The framework builds a new fixture for each test, so no test sees another's file.
    TempFolder folder_;
};

TEST_F(PrefsStoreTest, EveryTypeSurvivesSaveAndReopen) {
    // The length is needed: without it the constructor would stop at the NUL and keep only "a".
    const std::string withNul("a\0b", 3);
    const std::string record = R"({"CurGold":123456789012345678901234567890,"Name":"喵"})";
    {
        PrefsStore store(file());
        store.setString("PlayerData", record);
        store.setString("empty", "");
        store.setString("nul", withNul);
        store.setString("", "empty key");
        // This key would break a statement it was pasted into, so reading it back shows that keys
        // are handled as data.
        store.setString("it's; DROP TABLE prefs;--", "quoted");
        store.setInt("min", std::numeric_limits<int32_t>::min());
        store.setInt("max", std::numeric_limits<int32_t>::max());
        store.setFloat("third", 1.0f / 3.0f);
        store.setFloat("inf", std::numeric_limits<float>::infinity());
        store.setFloat("nan", std::nanf(""));
        EXPECT_TRUE(store.save());
        EXPECT_FALSE(store.hasUnsavedChanges());
    }
    PrefsStore store(file());
    EXPECT_EQ(store.getString("PlayerData"), record);
    EXPECT_TRUE(store.hasKey("empty"));
    // The default differs from the stored value, so a stored empty text can be told from a missing
    // key.
    EXPECT_EQ(store.getString("empty", "default"), "");
    EXPECT_EQ(store.getString("nul"), withNul);
    EXPECT_EQ(store.getString(""), "empty key");
    EXPECT_EQ(store.getString("it's; DROP TABLE prefs;--"), "quoted");
    EXPECT_EQ(store.getInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store.getInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store.getFloat("third"), 1.0f / 3.0f);
    EXPECT_EQ(store.getFloat("inf"), std::numeric_limits<float>::infinity());
    // NaN is not equal even to itself, so it needs isnan, and the default of 1 makes a lost value
    // fail.
    EXPECT_TRUE(std::isnan(store.getFloat("nan", 1.0f)));
}

TEST_F(PrefsStoreTest, MissingKeysAndOtherTypesGiveTheDefault) {
    PrefsStore store(file());
    store.setString("language", "3");
    store.setInt("enableMusic", 1);
    store.setFloat("volume", 0.5f);
    // Values are not converted between types: the text "3" read as an integer gives the default,
    // not 3.
    EXPECT_EQ(store.getInt("language", -1), -1);
    EXPECT_EQ(store.getFloat("enableMusic", 2.0f), 2.0f);
    EXPECT_EQ(store.getString("volume", "none"), "none");
    EXPECT_EQ(store.getInt("absent", 7), 7);
    EXPECT_FALSE(store.hasKey("absent"));
    // A new type replaces the old value.
    store.setInt("language", 3);
    EXPECT_EQ(store.getInt("language"), 3);
    EXPECT_EQ(store.getString("language", "gone"), "gone");
}

TEST_F(PrefsStoreTest, ChangesReachTheFileOnlyOnSave) {
    PrefsStore writer(file());
    writer.setString("account", "first");
    ASSERT_TRUE(writer.save());

    writer.setString("account", "second");
    // Together with the calls around it, this leaves set, delete and set pending on one key, of
    // which the last must win.
    writer.setInt("Cg", 1);
    writer.deleteKey("account");
    writer.setString("account", "third");
    EXPECT_EQ(writer.getString("account"), "third");
    EXPECT_TRUE(writer.hasUnsavedChanges());
    {
        // Opened while the writer still holds unsaved changes, so it must see only the first save.
        PrefsStore reader(file());
        EXPECT_EQ(reader.getString("account"), "first");
        EXPECT_FALSE(reader.hasKey("Cg"));
    }
    ASSERT_TRUE(writer.save());
    PrefsStore reader(file());
    EXPECT_EQ(reader.getString("account"), "third");
    EXPECT_EQ(reader.getInt("Cg"), 1);
}

TEST_F(PrefsStoreTest, DeletesAreSavedToo) {
    {
        PrefsStore store(file());
        for (const char* key : {"PlayerData", "Shop", "OfflineProfitInfo", "language"}) {
            store.setString(key, key);
        }
        ASSERT_TRUE(store.save());
        store.deleteKey("Shop");
        // Deleting a key that was never stored must not make the next save fail.
        store.deleteKey("never-there");
        EXPECT_FALSE(store.hasKey("Shop"));
        ASSERT_TRUE(store.save());
    }
    {
        PrefsStore store(file());
        EXPECT_FALSE(store.hasKey("Shop"));
        EXPECT_EQ(store.getString("PlayerData"), "PlayerData");
        store.deleteAll();
        EXPECT_FALSE(store.hasKey("PlayerData"));
        // Set after the wipe, so it must survive it: the save has to clear the old rows first and
        // then write this one, which also changes the key from text to integer.
        store.setInt("language", 2);
        {
            // The wipe is still pending in the first store, so the file must still hold all its
            // old rows.
            PrefsStore other(file());
            EXPECT_EQ(other.getString("OfflineProfitInfo"), "OfflineProfitInfo");
        }
        ASSERT_TRUE(store.save());
    }
    PrefsStore store(file());
    EXPECT_FALSE(store.hasKey("PlayerData"));
    EXPECT_FALSE(store.hasKey("OfflineProfitInfo"));
    EXPECT_EQ(store.getInt("language"), 2);
}

// The first store is a temporary that dies at the end of its statement without a call to save(),
// so the value can reach the second store only through the destructor.
TEST_F(PrefsStoreTest, DestroyingTheStoreSavesWhatIsPending) {
    { PrefsStore(file()).setString("verInfo", "{}"); }
    EXPECT_EQ(PrefsStore(file()).getString("verInfo"), "{}");
}

TEST_F(PrefsStoreTest, BrokenFilesAreKeptAsideAndReplacedByAFreshStore) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas below captures anything.
        void (*make)(const std::filesystem::path&);
    };
    const Case cases[] = {
        {"garbage",
         [](const std::filesystem::path& f) {
             writeFile(f, std::string(5000, '\x5a') + "not a database");
         }},
        {"other columns",
         [](const std::filesystem::path& f) {
             execSql(
                 f,
                 "CREATE TABLE prefs (name TEXT, data BLOB); INSERT INTO prefs VALUES('a', 'b')");
         }},
        {"key not unique",
         [](const std::filesystem::path& f) {
             // The table lacks a unique key, so one key could have several rows and its value
             // would be ambiguous.
             execSql(f, "CREATE TABLE prefs (key TEXT, type INTEGER, value)");
         }},
        {"damaged pages",
         [](const std::filesystem::path& f) {
             {
                 PrefsStore store(f);
                 // 400 values of 300 bytes make 120,000 bytes, so the table spans many pages and
                 // there is plenty to damage past the first 4096 bytes.
                 for (int i = 0; i < 400; ++i)
                     store.setString(fmt::format("k{}", i), std::string(300, 'v'));
                 store.save();
             }
             std::string bytes = readFile(f);
             // Leaves the first 4096 bytes alone, so the file still starts with a valid SQLite
             // header and the damage lies deeper. From there every seventh byte is overwritten:
             // byte 4096 becomes 0 and byte 4103 becomes 217.
             for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(i * 31);
             writeFile(f, bytes);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        auto f = folder / "prefs.db";
        c.make(f);
        std::string before = readFile(f);
        // The expected name is built from the test's clock before the store opens, and the store
        // must arrive at the same one. Moving the clock also gives each case its own suffix.
        clock_.advanceSeconds(10);
        std::filesystem::path aside =
            f.string() + ".corrupt-" + std::to_string(clock_.unixSeconds());
        {
            LogCapture log;
            PrefsStore store(f);
            EXPECT_TRUE(store.isPersistent());
            EXPECT_EQ(log.count(LogKind::Error), 1u);
            EXPECT_TRUE(log.contains("kept as " + aside.string())) << log.messages().front().text;
            // The row planted in the table with other columns must not be carried over into the
            // fresh store.
            EXPECT_FALSE(store.hasKey("a"));
            store.setString("fresh", "yes");
            EXPECT_TRUE(store.save());
        }
        // Compared inside EXPECT_TRUE so that a failure prints the message and not two whole
        // binary files.
        EXPECT_TRUE(readFile(aside) == before) << "the broken file was changed";
        // A new capture, because the second opening must find a sound file and log no error.
        LogCapture log;
        PrefsStore store(f);
        EXPECT_EQ(store.getString("fresh"), "yes");
        EXPECT_EQ(log.count(LogKind::Error), 0u);
    }
}

TEST_F(PrefsStoreTest, AnUnreadableRowIsSkippedAndTheRestLoads) {
    {
        PrefsStore store(file());
        store.setString("good", "kept");
        ASSERT_TRUE(store.save());
    }
    // 'bad' has type 9 with a blob, and 'huge' holds 9999999999, above the 32-bit maximum of
    // 2147483647. Each must cost one warning and leave the good row readable.
    execSql(file(), "INSERT INTO prefs VALUES ('bad', 9, x'00'), ('huge', 1, 9999999999)");
    LogCapture log;
    PrefsStore store(file());
    EXPECT_EQ(store.getString("good"), "kept");
    EXPECT_FALSE(store.hasKey("bad"));
    EXPECT_FALSE(store.hasKey("huge"));
    EXPECT_EQ(log.count(LogKind::Warning), 2u);
    EXPECT_TRUE(log.contains("'bad'"));
}

TEST_F(PrefsStoreTest, WithoutAUsableFolderItWorksInMemoryAndSaysSaveFailed) {
    // A regular file in the path keeps the folder from being created, whatever rights the test
    // runs with.
    writeFile(folder_ / "blocker", "a file where a folder should be");
    LogCapture log;
    PrefsStore store(folder_ / "blocker" / "prefs.db");
    EXPECT_FALSE(store.isPersistent());
    EXPECT_EQ(log.count(LogKind::Error), 1u);
    store.setInt("language", 1);
    EXPECT_EQ(store.getInt("language"), 1);
    EXPECT_FALSE(store.save());
    // One error came from opening and one from the failed save, so the caller is told both times.
    EXPECT_EQ(log.count(LogKind::Error), 2u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "blocker"));
}

TEST_F(PrefsStoreTest, AFailedSaveKeepsTheChangesForTheNextOne) {
    PrefsStore store(file(), 0);
    store.setString("account", "old");
    ASSERT_TRUE(store.save());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, so the store cannot commit until this
    // connection rolls back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.setString("account", "new");
    // The wipe has to outlive the failed save as well. If only the pending values were kept, the
    // "old" account already on disk would still be there after the retry.
    store.deleteAll();
    store.setInt("Cg", 1);
    {
        LogCapture log;
        EXPECT_FALSE(store.save());
        EXPECT_EQ(log.count(LogKind::Error), 1u);
    }
    EXPECT_TRUE(store.hasUnsavedChanges());
    // Nothing was written in this transaction, so the rollback only releases the lock for the
    // retry.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(store.save());
    PrefsStore reader(file());
    EXPECT_FALSE(reader.hasKey("account"));
    EXPECT_EQ(reader.getInt("Cg"), 1);
}

}  // namespace
}  // namespace engine
