// The real (offline) boot for the run's panel tests: a player past the guide with one cat and
// 10 diamonds, the test advert network, and frames of the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameText.h"
#include "src/board/UI_Main.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/TestAdProvider.h"
#include "src/player/JsonHelper.h"
#include "src/scenes/Boot.h"
#include "tests/support/TempDir.h"

class RunPanelFixture : public ::testing::Test {
protected:
    RunPanelFixture() {
        player.guide = 1;
        player.CurDiamond = 10;
        player.CatAllDataList = {{.Guid = 7, .Index = 0, .CatId = 1}};
    }
    void SetUp() override {
        engine::setClock(&clock);
        engine::Prefs::open(dir / "prefs.db");
        engine::Prefs::setInt("language", static_cast<int32_t>(Language::English));
        engine::ui::Screen::setResolution(1080, 1920);
        JsonHelper::Save(CacheKey::PlayerData, player);
        JsonHelper::Save(CacheKey::PlayerMapInfo, records);
        game = std::make_unique<cats::GameBoot>();
        ASSERT_TRUE(game->start()) << game->error();
        CSJAdSDK::Destroy();
        auto provider = std::make_unique<cats::ads::TestAdProvider>();
        ads = provider.get();
        ads->setPlayResult(firstPlay);
        CSJAdSDK::Create(std::move(provider));
        frames(90);  // the first advert loads a second in
        ASSERT_NE(UI_Main::mInstance, nullptr);
    }
    void TearDown() override {
        CSJAdSDK::Destroy();
        game.reset();
        engine::Prefs::close();
        engine::setClock(nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void frame() {
        clock.advanceSeconds(1.0 / 60.0);
        game->update(1.0f / 60.0f);
    }
    engine::ui::EventSystem& events() { return engine::ui::UiSystem::of(game->engine()).events(); }

    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir = temp_.path();
    engine::ManualClock clock;
    std::unique_ptr<cats::GameBoot> game;
    cats::ads::TestAdProvider* ads = nullptr;
    Player::PlayMapInfo records;  // stored before the boot
    Player::PlayerData player;    // stored before the boot, past the guide
    // How the videos loaded at the boot end (each video keeps the ending set when it loaded).
    cats::ads::TestAdProvider::PlayResult firstPlay = cats::ads::TestAdProvider::PlayResult::Reward;
};
