// A test that boots the whole game as `cats` does, headless on a manual clock, in a data folder
// of its own, in English at the layout size: the set-up the main screen, shop, collection and
// tutorial tests share. A test adds its stored records before startGame() and steps frames.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/prefs/Prefs.h"
#include "engine/time/Clock.h"
#include "engine/ui/Screen.h"
#include "src/core/Global.h"
#include "src/scenes/Boot.h"
#include "tests/support/TempDir.h"

class BootedGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setClock(&clock_);
        engine::Prefs::open(dir_ / "prefs.db");
        engine::Prefs::setInt("language", static_cast<int32_t>(Language::English));
        engine::ui::Screen::setResolution(1080, 1920);
    }
    void TearDown() override {
        game_.reset();
        engine::Prefs::close();
        engine::setClock(nullptr);
    }

    // Boots and runs the first two frames; false, and a failure, when the boot fails.
    bool startGame() {
        game_ = std::make_unique<cats::GameBoot>();
        const engine::Status started = game_->start();
        EXPECT_TRUE(started) << started.error();
        if (started) frames(2);
        return started.ok();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock_.advanceSeconds(1.0 / 60.0);
            game_->update(1.0f / 60.0f);
            afterFrame();
        }
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    // What a test's frame does besides the update (a layout, as drawing the frame does).
    virtual void afterFrame() {}

    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir_ = temp_.path();
    engine::ManualClock clock_;
    std::unique_ptr<cats::GameBoot> game_;
};
