// The feature panels in a headless game: the e2e driver (engine, GameManager, the installed
// server connections) against a real catserver on free loopback ports, the real tables and
// templates, a canvas for the panel manager, panels pushed as the game pushes them, and an
// advert network that rewards every view.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/features/FeatureCommon.h"
#include "src/platform/CSJAdSDK.h"
#include "src/platform/TestAdProvider.h"
#include "src/tables/GameConfigData.h"
#include "src/tables/TableManager.h"
#include "src/ui/UIManager.h"
#include "src/ui/UiComponents.h"
#include "tests/e2e/CatServerProcess.h"
#include "tests/e2e/GameDriver.h"

namespace feature_test {

namespace fs = std::filesystem;

inline int64_t RealNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class FeatureServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerGameUiComponents();
        registerFeatureComponents();
    }
    void SetUp() override {
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() /
               ("cats-features-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(root);
        fs::create_directories(root);
        server = std::make_unique<e2e::CatServerProcess>(root);
        server->start();
        setenv("CATS_CONFIG_DIR", server->configDir().c_str(), 1);
        engine::ui::Screen::setResolution(1080, 1920);
        game = std::make_unique<e2e::GameDriver>(
            root / "device", gameconfig{"127.0.0.1", server->ports().launch}, clock);
        TableManager::firstLoadTablesNow();
        TableManager::loadTablesNow();
        Global::SetconfigData();
        GameHooks::instance().pushPanel = [](int32_t kind) {
            UIManager::Instance().PushPanel(static_cast<UIPanelType>(kind));
        };
        canvas = engine::GameObject::create("Canvas");
        engine::ui::ensureRect(*canvas);
        canvas->addComponent<engine::ui::Canvas>();
        CSJAdSDK::Destroy();
        auto provider = std::make_unique<cats::ads::TestAdProvider>();
        ads = provider.get();
        CSJAdSDK::Create(std::move(provider));
        ASSERT_TRUE(game->boot());
        ASSERT_TRUE(game->waitInGame());
    }
    void TearDown() override {
        CSJAdSDK::Destroy();
        game.reset();
        server.reset();
        unsetenv("CATS_CONFIG_DIR");
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static void click(engine::ui::Button* b) {
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isInteractable());
        b->onClick().invoke();
    }
    // Frames (with a short real pause for the sockets) until `done`, at most about 10 s.
    bool until(const std::function<bool()>& done) { return game->pump(done, 16, 600); }
    int64_t diamonds() const { return GameManager::PlayerData().CurDiamond; }

    fs::path root;
    std::unique_ptr<e2e::CatServerProcess> server;
    engine::ManualClock clock{RealNowMs()};
    std::unique_ptr<e2e::GameDriver> game;
    engine::GameObject* canvas = nullptr;
    cats::ads::TestAdProvider* ads = nullptr;
};

}  // namespace feature_test
