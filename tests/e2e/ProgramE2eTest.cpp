// End to end with the real program: headless `cats` runs (sped-up game time, scripted input)
// against a real catserver process on free loopback ports, each test with its own server data
// and device folder. Between runs the test reads the device's stored settings as the next
// start would.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/prefs/Prefs.h"
#include "tests/e2e/CatServerProcess.h"
#include "tests/e2e/CatsProcess.h"
#include "tests/support/RefusingPort.h"

namespace {

namespace fs = std::filesystem;
using e2e::CatServerProcess;
using e2e::CatsProcess;
using e2e::countText;
using e2e::waitForText;

// At 20/60 s of game time a frame the play counter ticks every 4 frames, so the timed save
// (every 300 ticks) goes out at frame 1200, 2400, ...
const std::string kScale = "20";

class ProgramE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() /
               ("cats-prog-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(root);
        fs::create_directories(root);
        server = std::make_unique<CatServerProcess>(root);
        server->start();
        cats =
            std::make_unique<CatsProcess>(root / "device", server->configDir(), root / "cats.log");
    }
    void TearDown() override {
        cats.reset();
        server.reset();
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(root, ec);
        } else {
            std::cerr << "kept " << root << " (cats.log, catserver.log)\n";
        }
    }

    // The device's stored settings, read (and changed) between two runs.
    std::string stored(const std::string& key, const std::string& device = "device") {
        engine::Prefs::open(root / device / "prefs.db");
        std::string v = engine::Prefs::getString(key);
        engine::Prefs::close();
        return v;
    }
    void forget(const std::string& key) {
        engine::Prefs::open(root / "device" / "prefs.db");
        engine::Prefs::deleteKey(key);
        engine::Prefs::save();
        engine::Prefs::close();
    }
    nlohmann::json storedPlayer() {
        const std::string text = stored("PlayerData");
        return text.empty() ? nlohmann::json() : nlohmann::json::parse(text);
    }
    fs::path writeFile(const std::string& name, const std::string& text) {
        std::ofstream(root / name) << text;
        return root / name;
    }
    // Deployment settings whose launch address answers nothing.
    // A launch address that refuses every connection while the test runs.
    RefusingPort deadLaunch;
    fs::path deadLaunchConfig() {
        return writeFile("dead.json",
                         nlohmann::json{{"ip", "127.0.0.1"}, {"port", deadLaunch.port()}}.dump());
    }
    // The task list the server keeps for its only account ("" when none).
    std::string serverTasks() { return server->queryOne("SELECT tasks FROM accounts"); }
    int newAccounts() { return countText(server->logFile(), "(new)"); }
    int enters() { return countText(server->logFile(), " entered from "); }

    fs::path root;
    std::unique_ptr<CatServerProcess> server;
    std::unique_ptr<CatsProcess> cats;
};

TEST_F(ProgramE2eTest, FirstStartMakesTheAccountAndTheTimedSaveComesBackOnTheNextStart) {
    // 500 s of play: one timed save at 300 s, none after.
    ASSERT_EQ(cats->run({"--time-scale", kScale, "--frames", "1500"}), 0) << cats->output();
    const std::string acc = stored("account");
    EXPECT_EQ(acc.size(), 32u) << acc;
    EXPECT_EQ(newAccounts(), 1);
    const nlohmann::json local = storedPlayer();
    ASSERT_EQ(local["CatAllDataList"].size(), 1u);
    const long localGold = std::stol(local["CurGoldString"].get<std::string>());

    // The device loses its main record; the next start asks the server for it.
    forget("PlayerData");
    ASSERT_EQ(cats->run({"--time-scale", kScale, "--frames", "30"}), 0) << cats->output();
    EXPECT_EQ(stored("account"), acc);
    EXPECT_EQ(newAccounts(), 1);
    EXPECT_EQ(enters(), 2);
    const nlohmann::json back = storedPlayer();
    ASSERT_EQ(back["CatAllDataList"].size(), 1u) << back.dump();
    EXPECT_EQ(back["CatAllDataList"][0]["CatId"], local["CatAllDataList"][0]["CatId"]);
    // The first save (100 gold, at the first cat) was overtaken by the one at 300 s of income,
    // which is older than the record the first run kept at its end.
    const long serverGold = std::stol(back["CurGoldString"].get<std::string>());
    EXPECT_GT(serverGold, 1000);
    EXPECT_LT(serverGold, localGold);
}

TEST_F(ProgramE2eTest, ANewPlayersFirstMergeCountsForTheTasksWithoutOpeningTheirPanel) {
    // Buy a second cat and merge it with the first; the Tasks panel is never opened.
    const fs::path bot =
        writeFile("merge.txt", "30 click 540 1775\n1.5s drag 540 742 272 742 12\n");
    const auto task = [](const nlohmann::json& list, int id) {
        for (const auto& t : list)
            if (t.value("ID", 0) == id) return t;
        return nlohmann::json();
    };
    const auto storedTasks = [&](const std::string& device) {
        const std::string text = stored("MissionAndAchievement", device);
        return text.empty() ? nlohmann::json()
                            : nlohmann::json::parse(text)["missionAndAchievementList"];
    };

    // A new account against the server, on to the timed save at 300 s.
    ASSERT_EQ(cats->run({"--time-scale", kScale, "--frames", "1300", "--bot", bot.string()}), 0)
        << cats->output();
    ASSERT_EQ(newAccounts(), 1);
    const nlohmann::json local = storedTasks("device");
    EXPECT_EQ(task(local, 1)["AccomplishNumber"], 1) << local.dump();
    EXPECT_EQ(task(local, 1)["State"], 1);
    const std::string kept = serverTasks();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(task(nlohmann::json::parse(kept), 1)["AccomplishNumber"], 1) << kept;

    // The same on a fresh device that never reaches a server.
    server->stop();
    CatsProcess offline(root / "offline", server->configDir(), root / "offline.log");
    ASSERT_EQ(offline.run({"--config", deadLaunchConfig().string(), "--bot", bot.string(),
                           "--frames", "200"}),
              0)
        << offline.output();
    const nlohmann::json alone = storedTasks("offline");
    EXPECT_EQ(task(alone, 1)["AccomplishNumber"], 1) << alone.dump();
    EXPECT_EQ(task(alone, 1)["State"], 1);
}

TEST_F(ProgramE2eTest, GameServerKilledDuringPlayTheSaveWaitsAndGoesAfterReentry) {
    // A cat bought while the server is away, a frame to mark when the queue holds its save,
    // and an end before the next timed save.
    const fs::path marker = root / "queued.png";
    const fs::path bot = writeFile("bot.txt",
                                   "600 click 540 1775\n"
                                   "2500 screenshot " +
                                       marker.string() + "\n");
    cats->start({"--time-scale", kScale, "--frames", "3300", "--bot", bot.string()});
    ASSERT_TRUE(waitForText(server->logFile(), "(new)")) << cats->output();
    const e2e::Ports ports = server->ports();
    server->kill();
    ASSERT_TRUE([&] {
        for (int i = 0; i < 6000 && cats->running(); ++i) {
            if (fs::exists(marker)) return true;
            usleep(10000);
        }
        return false;
    }()) << cats->output();
    const int entersBefore = enters();
    server->start(ports);
    EXPECT_EQ(cats->wait(), 0) << cats->output();
    // One enter brought the connection back; the save made while away went through it.
    EXPECT_EQ(enters(), entersBefore + 1);
    EXPECT_EQ(storedPlayer()["CatAllDataList"].size(), 2u);
    forget("PlayerData");
    ASSERT_EQ(cats->run({"--time-scale", kScale, "--frames", "30"}), 0) << cats->output();
    EXPECT_EQ(storedPlayer()["CatAllDataList"].size(), 2u) << storedPlayer().dump();
    EXPECT_EQ(newAccounts(), 1);
}

TEST_F(ProgramE2eTest, AnOldClientOnAStoredReplyIsRefusedAndStaysOnTheUpdateScene) {
    ASSERT_EQ(cats->run({"--frames", "60"}), 0) << cats->output();
    ASSERT_FALSE(stored("verInfo").empty());
    const std::string record = stored("PlayerData");
    ASSERT_FALSE(record.empty());
    // The launch server is out of reach and the game server now wants a newer client.
    const e2e::Ports ports = server->ports();
    server->stop();
    server->start(ports, R"({"min_client_version": "999"})");
    const int entersBefore = enters();
    ASSERT_EQ(cats->run({"--config", deadLaunchConfig().string(), "--time-scale", kScale,
                         "--frames", "600"}),
              0)
        << cats->output();
    const std::string out = cats->output();
    // Refused, back to the update scene, the start-up once more, refused again: the update
    // dialog, and no third try.
    EXPECT_EQ(countText(root / "cats.log", "enter game refused with code 46400"), 2) << out;
    EXPECT_EQ(countText(root / "cats.log", "back to the update scene"), 2) << out;
    EXPECT_NE(out.find("this client must be updated"), std::string::npos) << out;
    EXPECT_EQ(countText(server->logFile(), "refused: its client version is below 999"), 2);
    EXPECT_EQ(enters(), entersBefore);
    EXPECT_EQ(newAccounts(), 1);
    EXPECT_EQ(stored("PlayerData"), record);
}

TEST_F(ProgramE2eTest, AVersionReplyAskingForANewerClientShowsTheUpdateDialogAndNeverTheGame) {
    ASSERT_EQ(cats->run({"--frames", "60"}), 0) << cats->output();
    const std::string record = stored("PlayerData");
    const std::string played = stored("OfflineProfitInfo");
    ASSERT_FALSE(record.empty());
    // The operator raises the minimum client version: the launch server's version reply itself
    // now says no, with the store's address.
    const e2e::Ports ports = server->ports();
    server->stop();
    server->start(ports, R"({"min_client_version": "999", "app_url": "https://cats.example/app"})");
    const int entersBefore = enters();
    // The player looks at the dialog, presses its button, and later closes the game.
    const fs::path dialog = root / "dialog.png", closed = root / "closed.png";
    const fs::path bot =
        writeFile("bot.txt", "200 screenshot " + dialog.string() +
                                 "\n210 click 540 1127\n220 screenshot " + closed.string() + "\n");
    // At the normal game speed the stored reply stands in only after 5 s (300 frames), long
    // after the launch server's answer; the frames after the dialog run unthrottled, so a main
    // screen that opened would move the play counter.
    cats->start({"--frames", "100000", "--bot", bot.string()});
    ASSERT_TRUE(waitForText(root / "cats.log", "written to " + closed.string())) << cats->output();
    EXPECT_EQ(cats->terminate(), 0) << cats->output();
    const std::string out = cats->output();
    EXPECT_EQ(countText(server->logFile(), "told to update"), 1);
    // The refusal came in the version reply, not from the game server at an enter.
    EXPECT_EQ(countText(server->logFile(), "refused: its client version"), 0);
    EXPECT_NE(out.find("this client must be updated: https://cats.example/app"), std::string::npos)
        << out;
    // The dialog's button is what opened the store (headless: logged, not started).
    EXPECT_EQ(countText(root / "cats.log", "open URL https://cats.example/app"), 1) << out;
    // Its green button (beside the label) shows in the first look, and is gone once pressed.
    const auto green = [](const fs::path& png) {
        SDL_Surface* raw = IMG_Load(png.c_str());
        if (!raw) return false;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + 1150 * s->pitch + 420 * 4;
        const bool g = p[1] > p[0] + 60 && p[1] > p[2] + 60;
        SDL_FreeSurface(s);
        return g;
    };
    EXPECT_TRUE(green(dialog));
    EXPECT_FALSE(green(closed));
    // The game never started: no enter, and the record and play counter are as they were.
    EXPECT_EQ(enters(), entersBefore);
    EXPECT_EQ(newAccounts(), 1);
    EXPECT_EQ(stored("PlayerData"), record);
    EXPECT_EQ(stored("OfflineProfitInfo"), played);
}

TEST_F(ProgramE2eTest, WithoutAServerTheGameGoesOnOfflineUnlessItWouldOverwriteTheServersRecord) {
    server->stop();
    // A fresh device: nothing on any server to lose, so it plays at once.
    ASSERT_EQ(cats->run({"--config", deadLaunchConfig().string(), "--frames", "60"}), 0)
        << cats->output();
    EXPECT_NE(cats->output().find("launch server cannot be reached"), std::string::npos);
    EXPECT_EQ(storedPlayer()["CatAllDataList"].size(), 1u);
    EXPECT_TRUE(stored("account").empty());

    // An account whose local record is gone waits for its server instead of starting afresh.
    server->start();
    ASSERT_EQ(cats->run({"--frames", "60"}), 0) << cats->output();
    ASSERT_FALSE(stored("account").empty());
    forget("PlayerData");
    server->stop();
    ASSERT_EQ(cats->run({"--time-scale", kScale, "--frames", "300"}), 0) << cats->output();
    EXPECT_TRUE(stored("PlayerData").empty());
    // With its local record it plays offline.
    server->start();
    ASSERT_EQ(cats->run({"--frames", "60"}), 0) << cats->output();
    ASSERT_FALSE(stored("PlayerData").empty());
    server->stop();
    const std::string before = stored("OfflineProfitInfo");
    ASSERT_EQ(cats->run({"--time-scale", kScale, "--frames", "120"}), 0) << cats->output();
    EXPECT_NE(cats->output().find("the game goes on offline"), std::string::npos);
    EXPECT_NE(stored("OfflineProfitInfo"), before);  // the play counter ran
}

}  // namespace
