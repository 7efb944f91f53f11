// A fresh world for tests of the player records and the economy: a manual clock in a fixed
// non-UTC zone, a key-value store in a temporary folder, an empty set of records and no hooks.
// Tables are installed from JSON text through the real table parser.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "src/base/GameHooks.h"
#include "src/player/PlayerRecords.h"
#include "src/tables/TableWrapper.h"
#include "tests/support/TempDir.h"

namespace spine_test {

// 2026-03-31 23:59:00 in UTC+8 (15:59:00 UTC).
inline constexpr int64_t kMarch31LateLocal = 1774972740;
inline constexpr int kZone = 8 * 3600;

template <class T>
void installTable(std::string_view rows) {
    const std::string text = "{\"JsonUtility\":" + std::string(rows) + "}";
    ASSERT_TRUE(TableWrapper<T>::parse(text, "test table")) << text;
}

template <class T>
void dropTable() {
    TableWrapper<T>::unload();
}

using ::TempDir;

class SpineTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.setNowMs(kMarch31LateLocal * 1000);
        clock.setZone(engine::TimeZone::fixed(kZone));
        engine::setClock(&clock);
        engine::Prefs::open(dir.path() / "prefs.db");
        Player::PlayerRecords::setCurrent(&records);
        GameHooks::instance() = GameHooks{};
    }
    void TearDown() override {
        GameHooks::instance() = GameHooks{};
        Player::PlayerRecords::setCurrent(nullptr);
        engine::Prefs::close();
        engine::setClock(nullptr);
    }

    void setNow(int64_t unixSeconds) { clock.setNowMs(unixSeconds * 1000); }

    engine::ManualClock clock;
    TempDir dir;
    Player::PlayerRecords records;
};

}  // namespace spine_test
