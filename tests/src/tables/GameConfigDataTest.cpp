// Tests src/tables/GameConfigData.h and src/tables/GameData.h: which config values are copied
// where, and how the launch configuration is read.
#include "src/tables/GameConfigData.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/log/Log.h"
#include "src/tables/GameData.h"
#include "src/tables/configData.h"

namespace {

// Fills a config row with distinct values, so that a value copied into the wrong field shows. Two
// fields change their name on the way: adCatInterval arrives in adCarInterval and spinNumber in
// m_spinfree.
TEST(GameConfigDataTest, CopiesTheConfigRowWithTheRenamedAndSkippedFields) {
    configData row;
    row.airdropInterval = 120.5f;
    row.adCatInterval = 180;
    row.spinNumber = 3;
    row.oneClickBuyLimit = 4;
    row.maxCatLv = 40;
    row.challengeNumber = 5;
    row.automaticMergeUnlocked = 10;
    row.bgDecorateMaxTransparency = 0.9f;
    row.bgDecorateMinSpeed = 20;
    // The copies are static and outlive this test, which is why clearCopies follows at the end.
    GameConfigData::copyFrom(row);
    // Comparing floats exactly works here because 120.5 has an exact binary form.
    EXPECT_EQ(GameConfigData::airdropInterval, 120.5f);
    EXPECT_EQ(GameConfigData::adCarInterval, 180.0f);
    EXPECT_EQ(GameConfigData::m_spinfree, 3);
    EXPECT_EQ(GameConfigData::oneClickBuyLimit, 4);
    EXPECT_EQ(GameConfigData::maxCatLv, 40);
    EXPECT_EQ(GameConfigData::challengeNumber, 5);
    EXPECT_EQ(GameConfigData::automaticMergeUnlocked, 10);
    EXPECT_EQ(GameConfigData::bgDecorateMinSpeed, 20.0f);

    GameConfigData::clearCopies();
    EXPECT_EQ(GameConfigData::airdropInterval, 0.0f);
    EXPECT_EQ(GameConfigData::adCarInterval, 0.0f);
    EXPECT_EQ(GameConfigData::maxCatLv, 0);
}

TEST(GameConfigDataTest, RunStateStartsAtZeroExceptTheNewCatIndex) {
    // Values other than the start values are set first, so the reset has something to undo.
    GameConfigData::mNewCatIndex = 7;
    GameConfigData::stopAuto = true;
    // This number does not fit in 32 bits, so it also shows that the field is wide enough for it.
    GameConfigData::m_freetime = 123456789012;
    GameConfigData::resetRunState();
    EXPECT_EQ(GameConfigData::mNewCatIndex, -1);
    EXPECT_FALSE(GameConfigData::stopAuto);
    EXPECT_EQ(GameConfigData::m_freetime, 0);
    EXPECT_EQ(GameConfigData::currentSpaceNum, 0);
}

TEST(GameConfigDataTest, TimerIdsAreDistinctAndNegative) {
    // The order of this list is part of the check: the entry at index i must be -i - 1, so the
    // first is -1 and the fourteenth is -14. A new timer id belongs at the end with the next lower
    // number.
    const int64_t ids[] = {GameConfigData::mairdropInterval,
                           GameConfigData::mfreeRoleBoxInterval,
                           GameConfigData::mairdropShow,
                           GameConfigData::mfreeRoleBoxShowTime,
                           GameConfigData::mFinalProfitOneSecTime,
                           GameConfigData::mProduceGoldInterval,
                           GameConfigData::mSpeedUpTime,
                           GameConfigData::mMainSpeedUpTime,
                           GameConfigData::mAirdropSpeedUpTime,
                           GameConfigData::mAdCatInterval,
                           GameConfigData::mSpinTime,
                           GameConfigData::mAutoTime,
                           GameConfigData::mRelivenum,
                           GameConfigData::mCheckAutoTime};
    // The cast comes before the minus, because negating the unsigned index itself would wrap to a
    // huge positive number. Distinct ids follow from the formula, as no two indexes give the same
    // value.
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(ids[i], -static_cast<int64_t>(i) - 1);
    EXPECT_EQ(GameConfigData::MaxGuideId, 99999999);
}

// A settings store in memory that counts how often it is read.
struct Settings {
    // std::less<> lets find take the string_view key directly, without building a string.
    std::map<std::string, std::string, std::less<>> values;
    int reads = 0;
    GameData::SettingReader reader() {
        // The reader captures this, so the Settings object must outlive it. A missing key gives an
        // empty string.
        return [this](std::string_view key) {
            ++reads;
            auto it = values.find(key);
            return it == values.end() ? std::string() : it->second;
        };
    }
};

TEST(GameDataTest, ReadsTheBuiltInLaunchAddressAndTheStoredVersionReply) {
    Settings settings;
    settings.values["verInfo"] = R"({"code":0,"gameip":"10.0.0.2","gameport":9100})";
    GameData data;
    // Without a second argument the launch address comes from the built-in resource. Its content
    // may change, so only a filled ip and a positive port are expected.
    data.loadconfig(settings.reader());
    ASSERT_TRUE(data.m_gconfig.has_value());
    EXPECT_FALSE(data.m_gconfig->ip.empty());
    EXPECT_GT(data.m_gconfig->port, 0);
    ASSERT_TRUE(data.m_ver_info.has_value());
    EXPECT_EQ((*data.m_ver_info)["gameport"], 9100);

    // Already set: neither is read again.
    settings.values["verInfo"] = R"({"code":1})";
    // The count is taken after the first load, so any further read by the second call shows as a
    // difference.
    const int reads = settings.reads;
    data.loadconfig(settings.reader(), [](std::string_view) -> std::optional<std::string> {
        ADD_FAILURE() << "GameConfig read twice";
        return std::nullopt;
    });
    EXPECT_EQ(settings.reads, reads);
    EXPECT_EQ((*data.m_ver_info)["gameport"], 9100);
}

TEST(GameDataTest, TheLaunchAddressComesFromTheDeploymentFolderOfTheEnvironment) {
    // The process id in the folder name keeps test runs going on at the same time apart.
    const auto dir =
        std::filesystem::temp_directory_path() / ("cats-gameconfig-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before loadconfig reads it.
    std::ofstream(dir / "GameConfig.json") << R"({"ip":"192.0.2.7","port":4321})";
    ::setenv("CATS_CONFIG_DIR", dir.c_str(), 1);
    GameData data;
    data.loadconfig([](std::string_view) { return std::string(); });
    ::unsetenv("CATS_CONFIG_DIR");
    std::filesystem::remove_all(dir);
    // The checks come after the clean-up, because a failing ASSERT leaves the test at once and
    // would pass the variable and the folder on to later tests.
    ASSERT_TRUE(data.m_gconfig.has_value());
    EXPECT_EQ(data.m_gconfig->ip, "192.0.2.7");
    EXPECT_EQ(data.m_gconfig->port, 4321);
    EXPECT_EQ(GameData::readBuiltinResource("../GameConfig"), std::nullopt);  // names only
}

TEST(GameDataTest, AStoredReplyThatDoesNotParseIsIgnored) {
    struct Case {
        const char* stored;
        bool set;
    };
    // Only the syntax decides: "[1,2]" is valid JSON and is kept although it is not an object,
    // while the cut-off "{\"code\":" is dropped.
    for (const Case& c : {Case{"", false}, Case{"{\"code\":", false}, Case{"not json", false},
                          Case{"[1,2]", true}}) {
        Settings settings;
        settings.values["verInfo"] = c.stored;
        GameData data;
        engine::LogCapture log;
        // A fixed launch address keeps the built-in one out of this test, so an error logged here
        // could only come from the stored reply.
        data.loadconfig(settings.reader(), [](std::string_view name) -> std::optional<std::string> {
            EXPECT_EQ(name, "GameConfig");
            return std::string(R"({"ip":"127.0.0.1","port":27100})");
        });
        EXPECT_EQ(data.m_ver_info.has_value(), c.set) << c.stored;
        // A reply that cannot be parsed is dropped without an error, unlike a broken launch
        // address in the next test.
        EXPECT_EQ(log.count(engine::LogKind::Error), 0u) << c.stored;
        ASSERT_TRUE(data.m_gconfig.has_value());
        EXPECT_EQ(data.m_gconfig->port, 27100);
    }
}

TEST(GameDataTest, ABrokenLaunchAddressIsAnErrorAndStaysUnset) {
    // The first case has no resource at all; the second is valid JSON, but its ip is a number and
    // it has no port.
    for (std::optional<std::string> text :
         {std::optional<std::string>{}, std::optional<std::string>{"{\"ip\":1}"}}) {
        GameData data;
        engine::LogCapture log;
        // No setting reader is passed, so loadconfig must also cope with a null one.
        data.loadconfig(nullptr, [&](std::string_view) { return text; });
        EXPECT_FALSE(data.m_gconfig.has_value());
        EXPECT_EQ(log.count(engine::LogKind::Error), 1u);
    }
    EXPECT_FALSE(GameData::readBuiltinResource("../config/GameConfig").has_value());
}

}  // namespace
