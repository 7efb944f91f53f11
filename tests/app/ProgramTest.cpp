// Tests the `cats` program from outside: what a start that cannot work says and returns, and that
// a run keeps the player's records in its data folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/prefs/Prefs.h"
#include "src/player/JsonHelper.h"
#include "src/player/PlayerData.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
extern char** environ;

namespace {

using Result = CommandResult;

// Runs cats headless with `args` (already quoted), the environment prefix `env` before it.
Result run(const std::string& args, const std::string& env = "") {
    return runCommand(env + " " CATS_PROGRAM " " + args);
}

class ProgramTest : public ::testing::Test {
protected:
    std::string file(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string data() const { return "--data-dir " + (dir_ / "data").string(); }
    // The deployment's settings with a launch address where nothing listens, so the game plays
    // offline at once whatever else runs on this machine.
    std::string offlineConfig() {
        const fs::path conf = dir_ / "offline_conf";
        fs::create_directories(conf);
        fs::copy(fs::path(CATS_SOURCE_DIR) / "config", conf,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        file("offline_conf/GameConfig.json", "{\"ip\": \"127.0.0.1\", \"port\": 1}");
        return conf.string();
    }
    TempDir temp_;  // a folder of this process alone, removed after the test
    const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(ProgramTest, AStartThatCannotWorkSaysWhyAndReturnsOne) {
    const std::string goodKeys = std::string("{\"encode\": \"") + std::string(32, 'a') +
                                 "\", \"decode\": \"" + std::string(32, 'b') + "\"}";
    const std::string configDir = (dir_ / "conf").string();
    file("conf/netkeys.json", goodKeys);
    file("conf/GameConfig.json", "{\"ip\": \"127.0.0.1\", \"port\": 27100}");
    const std::string broken = file("broken.json", "{\"ip\": ");
    const std::string badKeysDir = (dir_ / "badkeys").string();
    file("badkeys/netkeys.json", "{\"encode\": \"abcd\", \"decode\": \"abcd\"}");
    file("badkeys/GameConfig.json", "{\"ip\": \"127.0.0.1\", \"port\": 27100}");
    const std::string brokenDir = (dir_ / "brokenconf").string();
    file("brokenconf/netkeys.json", goodKeys);
    file("brokenconf/GameConfig.json", "not json");
    const std::string emptyContent = (dir_ / "empty_content").string();
    fs::create_directories(emptyContent);
    // Tables but no main screen template.
    const std::string noTemplate = (dir_ / "no_template").string();
    fs::create_directories(noTemplate);
    fs::copy(fs::path(CATS_SOURCE_DIR) / "content" / "tables", fs::path(noTemplate) / "tables",
             fs::copy_options::recursive);

    struct Case {
        std::string args, env;
        const char* says;
    } cases[] = {
        {"--config /nonexistent.json", "", "settings file \"/nonexistent.json\" does not exist"},
        {"--config " + broken, "", "is broken"},
        {"--config " + dir_.string(), "", "is not a file"},
        {"", "CATS_CONFIG_DIR=" + brokenDir, "is broken"},
        {"", "CATS_CONFIG_DIR=" + badKeysDir, "must be a text of 32 hex digits"},
        {"--content /nonexistent", "", "content folder \"/nonexistent\" does not exist"},
        {"--content " + emptyContent, "", "design tables could not be loaded"},
        {"--content " + noTemplate, "", "main screen did not open"},
        {"--panel NoSuchPanel", "", "there is no panel named \"NoSuchPanel\""},
    };
    for (const Case& c : cases) {
        const Result r = run("--headless --frames 3 " + data() + " " + c.args,
                             c.env.empty() ? "CATS_CONFIG_DIR=" + configDir : c.env);
        EXPECT_EQ(r.code, 1) << c.args << c.env << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << c.env << "\n" << r.output;
    }
    const std::string aFile = file("a_file", "x");
    const Result r = run("--headless --frames 3 --data-dir " + aFile);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("is a file, not a folder"), std::string::npos) << r.output;

    const Result ok = run("--headless --frames 3 " + data(), "CATS_CONFIG_DIR=" + configDir);
    EXPECT_EQ(ok.code, 0) << ok.output;
}

TEST_F(ProgramTest, WindowModeWithoutADisplayRefusesTheInvisibleDrivers) {
    // SDL's video drivers keep a few hundred bytes of their probing (in the system libraries they
    // load), which the leak checker of a sanitizer build would report as the program's.
    const std::string noLeakCheck = "ASAN_OPTIONS=detect_leaks=0 ";
    for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                            "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "}) {
        const Result r = run("--frames 2 " + data(), env + (" " + noLeakCheck));
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find("no window could be opened"), std::string::npos) << r.output;
    }
    // Asked for by name, the offscreen driver runs.
    const Result asked = run("--frames 2 " + data(), noLeakCheck + "SDL_VIDEODRIVER=offscreen");
    EXPECT_EQ(asked.code, 0) << asked.output;
}

// In the window on a machine without sound (a virtual display): one plain line says so, the game
// plays silent, and the sound library's own errors are not printed.
TEST_F(ProgramTest, WithoutASoundDeviceTheWindowSaysSoOnceAndPlaysSilent) {
    if (runCommand("command -v xvfb-run").code != 0) GTEST_SKIP() << "no xvfb-run";
    const std::string offline = "CATS_CONFIG_DIR=" + offlineConfig();
    const Result r =
        run("--frames 10 " + data(), "ASAN_OPTIONS=detect_leaks=0 CATS_LOG=info " + offline +
                                         " env -u SDL_AUDIODRIVER xvfb-run -a -s '-screen 0 "
                                         "640x480x24'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("ALSA"), std::string::npos) << r.output;
    if (!engine::audio::soundOutputPresent()) {
        const std::string line = "no sound device; the game plays silent";
        const size_t at = r.output.find(line);
        EXPECT_NE(at, std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(line, at + 1), std::string::npos) << "said twice";
        EXPECT_EQ(r.output.find("cannot open the mixer"), std::string::npos) << r.output;
    }
}

// The board of a stored record: (cell, cat, closed box) sorted by cell.
std::vector<std::tuple<int32_t, int32_t, bool>> boardIn(const fs::path& dataDir) {
    engine::Prefs::open(dataDir / "prefs.db");
    auto pd = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    engine::Prefs::close();
    std::vector<std::tuple<int32_t, int32_t, bool>> out;
    if (!pd) return out;
    for (const auto& r : pd->CatAllDataList) out.emplace_back(r.Index, r.CatId, r.IsBox);
    std::sort(out.begin(), out.end());
    return out;
}

// A fresh player played by the bot headless reaches cat level 8, and the next start of the
// program on the same data folder finds the same board.
TEST_F(ProgramTest, TheBotPlaysAFreshPlayerToLevelEightAndTheBoardSurvivesARestart) {
    const fs::path data = dir_ / "data";
    const std::string offline = "CATS_CONFIG_DIR=" + offlineConfig();
    const Result played = run("--headless --bot " CATS_SOURCE_DIR "/app/bots/new_player.bot " +
                                  std::string("--data-dir ") + data.string(),
                              offline);
    ASSERT_EQ(played.code, 0) << played.output;
    const auto board = boardIn(data);
    ASSERT_FALSE(board.empty());
    int32_t top = 0;
    std::set<int32_t> levels;
    for (const auto& [cell, cat, box] : board) {
        top = std::max(top, cat);
        levels.insert(cat);
    }
    EXPECT_GE(top, 8);
    EXPECT_GE(levels.size(), 3u);

    const Result again = run("--headless --frames 30 --data-dir " + data.string(), offline);
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(boardIn(data), board);
}

// The replay of map 1 in the bot script format wins it headless: the level is recorded with its
// crown and the diamonds collected; without the jump tap the cat falls and nothing is recorded.
TEST_F(ProgramTest, ReplayedTapsWinTheFirstRunAndOneTapLessLosesIt) {
    const std::string offline = "CATS_CONFIG_DIR=" + offlineConfig();
    std::ifstream in(CATS_SOURCE_DIR "/app/bots/run_map1.bot");
    const std::string bot((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string noJump = bot;
    noJump.erase(noJump.find("368 click"),
                 noJump.find('\n', noJump.find("368 click")) - noJump.find("368 click") + 1);
    struct Case {
        const char* name;
        std::string script;
        bool won;
    };
    for (const Case& c : {Case{"won", bot, true}, Case{"fell", noJump, false}}) {
        SCOPED_TRACE(c.name);
        const fs::path data = dir_ / c.name;
        const Result r =
            run("--headless --panel MapPanel --bot " +
                    file(std::string(c.name) + ".bot", c.script) + " --data-dir " + data.string(),
                offline);
        ASSERT_EQ(r.code, 0) << r.output;
        engine::Prefs::open(data / "prefs.db");
        auto map = JsonHelper::Read<Player::PlayMapInfo>(CacheKey::PlayerMapInfo);
        auto pd = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
        engine::Prefs::close();
        ASSERT_TRUE(pd);
        if (c.won) {
            ASSERT_TRUE(map);
            ASSERT_EQ(map->mapList.size(), 1u);
            EXPECT_EQ(map->mapList[0].m_Id, 1);
            EXPECT_EQ(map->mapList[0].m_Pf, 1);
            EXPECT_GT(pd->CurDiamond, 0);
        } else {
            EXPECT_TRUE(!map || map->mapList.empty());
            EXPECT_EQ(pd->CurDiamond, 0);
        }
    }
}

// The challenge bot loses, revives through the house advert's full view and loses again: one
// revive is counted and stored, and the second loss (no worshipped cat) ends at the result.
TEST_F(ProgramTest, ChallengeBotRevivesOnceThroughTheHouseAdvert) {
    const std::string offline = "CATS_CONFIG_DIR=" + offlineConfig();
    std::ifstream in(CATS_SOURCE_DIR "/app/bots/challenge_revive.bot");
    std::string bot, line;
    while (std::getline(in, line))
        if (line.find("screenshot") == std::string::npos) bot += line + "\n";
    const fs::path data = dir_ / "challenge";
    const Result r = run("--headless --panel ChallengePanel --bot " + file("revive.bot", bot) +
                             " --data-dir " + data.string(),
                         offline);
    ASSERT_EQ(r.code, 0) << r.output;
    engine::Prefs::open(data / "prefs.db");
    auto map = JsonHelper::Read<Player::PlayMapInfo>(CacheKey::PlayerMapInfo);
    auto pd = JsonHelper::Read<Player::PlayerData>(CacheKey::PlayerData);
    engine::Prefs::close();
    ASSERT_TRUE(map);
    ASSERT_TRUE(pd);
    EXPECT_EQ(map->IschallengeRelive, 1);
    EXPECT_EQ(map->m_Relivenum, 1);
    EXPECT_EQ(map->challengenLv, 1);
    EXPECT_EQ(map->challengenCp, 1);  // lost: the stage stays
    EXPECT_EQ(pd->CurDiamond, 0);     // fell before the first marker
}

// Two headless runs of one bot on fresh data folders draw the same pixels, through the guide and
// the New Cat panel that opens during it (each run's random seed and memory differ; the
// pictures must not pick any of that up).
TEST_F(ProgramTest, TheSameBotTwiceDrawsTheSamePixels) {
    const std::string offline = "CATS_CONFIG_DIR=" + offlineConfig();
    const std::vector<int> frames = {20, 60, 100, 160, 200};
    auto play = [&](const std::string& name) {
        std::string bot = "30 click 540 1775\n70 drag 540 742 272 742 3\n130 click 995 1795\n";
        for (int f : frames)
            bot += std::to_string(f) + " screenshot " + (dir_ / name).string() + "_" +
                   std::to_string(f) + ".png\n";
        bot += "201 quit\n";
        const Result r = run("--headless --bot " + file(name + ".bot", bot) + " --data-dir " +
                                 (dir_ / (name + "_data")).string(),
                             offline);
        EXPECT_EQ(r.code, 0) << r.output;
    };
    play("first");
    play("second");
    auto bytesOf = [&](const std::string& name, int f) {
        std::ifstream in(dir_ / (name + "_" + std::to_string(f) + ".png"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (int f : frames) {
        const std::string a = bytesOf("first", f);
        ASSERT_FALSE(a.empty()) << "frame " << f;
        EXPECT_TRUE(a == bytesOf("second", f)) << "frame " << f << " differs";
    }
}

// Starts cats in the background, offline, its output (the whole log) in `logPath`.
pid_t spawnCats(const std::vector<std::string>& args, const std::string& logPath,
                const std::string& configDir) {
    std::vector<std::string> argStore = {CATS_PROGRAM};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"CATS_LOG=all", "CATS_CONFIG_DIR=" + configDir};
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        if (v.rfind("CATS_LOG=", 0) != 0 && v.rfind("CATS_CONFIG_DIR=", 0) != 0) env.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    if (::posix_spawn(&pid, CATS_PROGRAM, &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits (at most 120 s, for a sanitizer build) until `path` holds `text`.
bool waitForText(const fs::path& path, const std::string& text) {
    for (int i = 0; i < 1200; ++i) {
        std::ifstream in(path);
        const std::string got((std::istreambuf_iterator<char>(in)), {});
        if (got.find(text) != std::string::npos) return true;
        ::usleep(100'000);
    }
    return false;
}

// SIGTERM ends a run like a closed window: exit code 0 and the records in the store.
TEST_F(ProgramTest, SigtermStoresTheRecordsAndEndsCleanly) {
    const fs::path data = dir_ / "data";
    const std::string logPath = (dir_ / "sigterm.log").string();
    const pid_t pid =
        spawnCats({"--headless", "--frames", "100000000", "--data-dir", data.string()}, logPath,
                  offlineConfig());
    ASSERT_GT(pid, 0);
    // Until the game plays offline (no server listens at its launch address); then a moment for
    // the main screen to make the new player's first cat.
    ASSERT_TRUE(waitForText(logPath, "the game goes on offline")) << "the game never started";
    ::usleep(1'500'000);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto board = boardIn(data);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0], std::make_tuple(0, 1, false));
}

// SIGKILL (a crash, a power cut) gives no chance to store anything, yet the store already holds
// a cat bought a few seconds of play before, long before the next timed save (600 s of play).
TEST_F(ProgramTest, AKilledRunLosesOnlyItsLastSecondOfPlay) {
    const fs::path data = dir_ / "data";
    const fs::path bot = file(
        "buy.bot", "600 click 540 1775\n900 screenshot " + (dir_ / "bought.png").string() + "\n");
    const std::string logPath = (dir_ / "sigkill.log").string();
    const pid_t pid = spawnCats(
        {"--headless", "--frames", "100000000", "--bot", bot.string(), "--data-dir", data.string()},
        logPath, offlineConfig());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitForText(logPath, "bought.png")) << "the bot never got to its screenshot";
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    const auto board = boardIn(data);
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[1], std::make_tuple(1, 1, false));
}

// The disk fills during the run (a file size limit: writes past it fail as on a full disk): the
// store's writes fail from then on, the last one too, and the program says so and returns 1.
TEST_F(ProgramTest, ARunWhoseLastStoreFailedSaysWhyAndReturnsOne) {
    const Result r = run("--headless --time-scale 20 --frames 600 " + data(),
                         "trap '' XFSZ; ulimit -f 256; CATS_CONFIG_DIR=" + offlineConfig());
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("cats: the player records could not be saved: saving "),
              std::string::npos)
        << r.output;
}

TEST_F(ProgramTest, BadCommandLinesReturnTwo) {
    for (const char* args : {"--screenshot --headless", "--frames 99999999999",
                             "--screenshot shot.jpg", "--nonsense"}) {
        const Result r = run(args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("usage: cats"), std::string::npos) << r.output;
    }
}

}  // namespace
