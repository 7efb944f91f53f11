// End to end with the program's own start-up (cats::GameBoot with the servers on) in the test
// process, where a case needs what the command line cannot reach: a language change, the reset
// dialog's CLEAR, the offline mark while the game server is away.
// Against a real catserver process; what the server keeps is read from its database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/device/Device.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Backend.h"
#include "engine/render/DrawList.h"
#include "engine/time/Clock.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "src/base/GameHooks.h"
#include "src/board/UI_Main.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/scenes/Boot.h"
#include "src/servers/NetGameManager.h"
#include "src/ui/UIManager.h"
#include "tests/e2e/LiveGame.h"

namespace {

namespace fs = std::filesystem;

TEST(BootE2eTest, ALanguageChangeStartsAgainOnTheSameAccountAndTheResetsClearReachesTheServer) {
    e2e::LiveGame live("cats-boot-e2e");
    e2e::CatServerProcess& server = live.server;
    cats::GameBoot* game = live.game;
    ASSERT_TRUE(game->start()) << game->error();
    auto frames = [&](const std::function<bool()>& done) { return live.until(done); };
    ASSERT_TRUE(frames([&] { return game->playing(); }));
    NetGameManager* net = NetGameManager::live();
    ASSERT_TRUE(net && net->client().connected());
    const fs::path db = server.dataDir() / "catserver.sqlite";
    // The new player's first cat was saved at once.
    ASSERT_TRUE(frames([&] {
        auto r = server.query("SELECT allinfo FROM accounts ORDER BY id");
        return r.size() == 1 && !r[0].empty();
    }));

    // A language change goes back through the update scene: the start-up runs again, enters
    // the same account and opens the main screen in the new language.
    GameManager::Manager()->ChangeLanguage(
        Global::CurrLanguage == Language::English ? Language::Vietnamese : Language::English);
    const Language chosen = Global::CurrLanguage;
    ASSERT_TRUE(frames([&] { return !game->playing(); }));  // the start-up runs again
    ASSERT_TRUE(frames([&] { return game->playing(); }));
    ASSERT_TRUE(game->ok()) << game->error();
    EXPECT_EQ(Global::CurrLanguage, chosen);
    EXPECT_NE(UIManager::Instance().current(), nullptr);
    EXPECT_EQ(GameManager::PlayerData().CatAllDataList.size(), 1u);
    net = NetGameManager::live();
    ASSERT_TRUE(net && net->inGame() && net->client().connected());
    EXPECT_EQ(server.query("SELECT allinfo FROM accounts ORDER BY id").size(),
              1u);  // the same account

    // What the dialog's buttons do: the hook, then the end of the program at once.
    ASSERT_TRUE(UI_Main::sendClear);
    UI_Main::sendClear();
    game->shutdown();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.query("SELECT allinfo FROM accounts ORDER BY id").at(0) != "" &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.query("SELECT allinfo FROM accounts ORDER BY id"),
              std::vector<std::string>{""});
}

TEST(BootE2eTest, TheOfflineMarkShowsWhileTheGameServerIsAwayAndGoesWhenTheGameReenters) {
    e2e::LiveGame live("cats-offline-e2e");
    e2e::CatServerProcess& server = live.server;
    cats::GameBoot* game = live.game;
    ASSERT_TRUE(game->start()) << game->error();
    auto frames = [&](const std::function<bool()>& done) { return live.until(done); };
    auto shot = [&](const char* name) { live.shot(name); };
    ASSERT_TRUE(frames([&] { return game->playing(); }));
    int n = 0;
    frames([&] { return ++n > 400; });  // the loading screen fades out
    ASSERT_NE(UI_Main::mInstance, nullptr);
    engine::GameObject* mark = UI_Main::mInstance->m_OfflineMark;
    ASSERT_NE(mark, nullptr);
    NetGameManager* net = NetGameManager::live();
    ASSERT_TRUE(frames([&] { return net->online(); }));
    EXPECT_TRUE(frames([&] { return !mark->activeInHierarchy(); }));
    shot("online.png");

    const e2e::Ports ports = server.ports();
    server.kill();
    ASSERT_TRUE(frames([&] { return !net->online(); }));
    EXPECT_TRUE(frames([&] { return mark->activeInHierarchy(); }));
    shot("offline.png");

    // Back: the next record sent enters again, and the mark goes.
    server.start(ports);
    GameHooks::instance().sendSaveInfo();
    ASSERT_TRUE(frames([&] { return net->online(); }));
    EXPECT_TRUE(frames([&] { return !mark->activeInHierarchy(); }));
    shot("back_online.png");
}

}  // namespace
