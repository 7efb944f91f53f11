// Tests engine/prefs/Prefs.h: the static facade and where its default store lives.
#include "engine/prefs/Prefs.h"

#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "tests/engine/prefs/TempFolder.h"

namespace engine {
namespace {

// Drives the process-wide Prefs store against real files in a per-test temporary folder. Values go
// to whichever file was opened last, so the tests switch files and return to see what each one
// kept. TearDown resets the shared Prefs and Device state.
class PrefsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Closing saves, so it happens here, while folder_ still exists.
        Prefs::close();
        Device::configure({});
    }
    testing::TempFolder folder_;
};

TEST_F(PrefsTest, DefaultStoreLivesInTheDataFolder) {
    Device::configure({.dataFolder = folder_ / "data"});
    // Drops any store already open, so the next use opens one under the new data folder.
    Prefs::close();
    EXPECT_EQ(Prefs::defaultFile(), folder_ / "data" / "prefs.db");
    Prefs::setInt("enableMusic", 0);
    EXPECT_EQ(Prefs::store().file(), folder_ / "data" / "prefs.db");
    ASSERT_TRUE(Prefs::save());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "data" / "prefs.db"));
}

TEST_F(PrefsTest, FacadeServesTheOpenedStoreAndClosingSaves) {
    Prefs::open(folder_ / "a.db");
    Prefs::setString("account", "cat-1");
    Prefs::setInt("language", 2);
    Prefs::setFloat("volume", 0.25f);
    EXPECT_TRUE(Prefs::hasKey("account"));
    Prefs::deleteKey("language");
    EXPECT_EQ(Prefs::getInt("language", -1), -1);

    Prefs::open(folder_ / "b.db");  // switching saves the first store
    EXPECT_FALSE(Prefs::hasKey("account"));
    Prefs::setString("account", "other");
    Prefs::close();

    Prefs::open(folder_ / "a.db");
    EXPECT_EQ(Prefs::getString("account"), "cat-1");
    EXPECT_EQ(Prefs::getFloat("volume"), 0.25f);
    Prefs::deleteAll();
    EXPECT_FALSE(Prefs::hasKey("volume"));
    Prefs::open(folder_ / "b.db");
    EXPECT_EQ(Prefs::getString("account"), "other");
    // Switching to b.db must have saved the emptied a.db, or its old account would reappear here.
    Prefs::open(folder_ / "a.db");
    EXPECT_FALSE(Prefs::hasKey("account"));
}

}  // namespace
}  // namespace engine
