// A world for the advert tests: the manual clock, a key-value store and player records of their
// own (SpineTest), an engine stepped in 50 ms frames, the English texts, a daily mission "watch
// two adverts", and counters for what each show request reports.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/VemoStat.h"
#include "src/player/TaskProgress.h"
#include "src/tables/TableManager.h"
#include "src/tables/languageData.h"
#include "src/tables/missionAndAchievementData.h"
#include "src/ui/UiComponents.h"
#include "tests/src/player/SpineFixture.h"

namespace ad_test {

inline constexpr int32_t kAdvertMission = 7;

class AdTest : public spine_test::SpineTest {
protected:
    static void SetUpTestSuite() { registerGameUiComponents(); }

    void SetUp() override {
        SpineTest::SetUp();
        engine_ = std::make_unique<engine::Engine>();
        VemoStat::Reset();
        VemoStat::setEndpoint(std::nullopt);
        TableWrapper<languageData>::unload();
        TableManager::setLanguageSuffixSource([] { return std::string("_en"); });
        TableManager::firstLoadTablesNow();
        spine_test::installTable<missionAndAchievementData>(R"([
            {"ID":7,"Type":1,"SubType":2,"Condition":{"ADTarget":2}}])");
        Player::TaskProgress::buildFromServer(engine::json::parse("[]"));
    }
    void TearDown() override {
        CSJAdSDK::Destroy();
        engine_.reset();
        VemoStat::Reset();
        TableManager::setLanguageSuffixSource(nullptr);
        SpineTest::TearDown();
    }

    // Whole 50 ms frames; the clock moves with them.
    void run(double seconds) {
        const int frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock.advanceMs(static_cast<int64_t>(kFrame * 1000));
            engine_->step(static_cast<float>(kFrame));
        }
    }
    double now() const { return engine_->time().unscaledTime(); }

    // A show request that counts its answers.
    struct Answers {
        int success = 0;
        int failure = 0;
        int total() const { return success + failure; }
    };
    std::shared_ptr<Answers> show(AdType type = AdType::SpeedUp) {
        auto a = std::make_shared<Answers>();
        CSJAdSDK::Show(
            type, [a] { ++a->success; }, [a] { ++a->failure; });
        return a;
    }

    int advertMission() {
        for (const auto& m : records.MissionAndAchievement().missionAndAchievementList)
            if (m.ID == kAdvertMission) return m.AccomplishNumber;
        return -1;
    }

    static constexpr double kFrame = 0.05;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace ad_test
