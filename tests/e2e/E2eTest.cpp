// End to end with the game's driver (engine, GameManager, the installed server connections in
// the test process) where a case needs finer control than the program's command line gives:
// calls with their replies, the queue, the scenes. Against a real catserver process on free
// loopback ports, each test with its own server data and device folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "engine/net/Socket.h"
#include "engine/prefs/Prefs.h"
#include "src/base/GameHooks.h"
#include "src/core/GameManager.h"
#include "src/core/Global.h"
#include "src/player/JsonHelper.h"
#include "src/tables/GameConfigData.h"
#include "tests/e2e/CatServerProcess.h"
#include "tests/e2e/GameDriver.h"
#include "tests/src/servers/ServerTestSupport.h"
#include "tests/support/RefusingPort.h"

namespace {

namespace fs = std::filesystem;
using e2e::CatServerProcess;
using e2e::GameDriver;
using servertest::Msg;

// The wall clock in milliseconds, used once per test as the starting point of the manual clock.
int64_t RealNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gives each test a fresh root folder and a running server. start() replaces `game`, while the
// folder, the server and the clock stay, so a second start() looks like the same device coming
// back.
class E2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes apart, and the counter keeps apart the tests within
        // one process.
        static std::atomic<int> n{0};
        root = fs::temp_directory_path() /
               ("cats-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(root);
        fs::create_directories(root);
        server = std::make_unique<CatServerProcess>(root);
        server->start();
        setenv("CATS_CONFIG_DIR", server->configDir().c_str(), 1);
    }
    void TearDown() override {
        // The game goes first, while its server and its device folder still exist.
        game.reset();
        server.reset();
        unsetenv("CATS_CONFIG_DIR");
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // One start of the game on this device, up to "in game".
    GameDriver& start(std::optional<int> launchPort = std::nullopt) {
        // The old driver must be gone before the new one is built. Its destructor clears the
        // global clock, hooks and settings store, and a plain assignment would run it after the
        // new constructor had set them up.
        game.reset();
        game = std::make_unique<GameDriver>(
            root / "device", gameconfig{"127.0.0.1", launchPort.value_or(server->ports().launch)},
            clock);
        EXPECT_TRUE(game->boot());
        EXPECT_TRUE(game->waitInGame());
        return *game;
    }
    // Between two starts: the settings as the device keeps them.
    template <class F>
    void withStore(F f) {
        // Call this with no driver alive: a driver opens the same store and closes it in its
        // destructor.
        engine::Prefs::open(root / "device" / "prefs.db");
        f();
        engine::Prefs::save();
        engine::Prefs::close();
    }
    // Gives the player values that later checks can recognise, such as the name, and saves them
    // under the PlayerData key.
    void giveCats() {
        auto& p = GameManager::PlayerData();
        p.Exp = 50;
        p.Name = "Whiskers";
        p.setCurGold(BigGold::parse("12345"));
        p.CatAllDataList = {{.Guid = 11, .Index = 0, .CatId = 1},
                            {.Guid = 12, .Index = 1, .CatId = 2}};
        JsonHelper::Save(CacheKey::PlayerData, p);
    }
    // Looks for a message 6 that carries SaveTime, from index `from` on. Take the index before
    // sending, or the answer to an earlier save would count.
    bool saveAcknowledged(size_t from) {
        const auto& got = game->received();
        for (size_t i = from; i < got.size(); ++i)
            if ((*got[i])["_id"].toInt() == 6 && got[i]->Contains("SaveTime")) return true;
        return false;
    }

    fs::path root;
    std::unique_ptr<CatServerProcess> server;
    // Declared before `game`, which keeps a reference to it, so it is destroyed after the game.
    engine::ManualClock clock{RealNowMs()};
    std::unique_ptr<GameDriver> game;
};

// Goes through sign-in, spin, mail and ranks in one session and compares the replies with what the
// game keeps from them.
TEST_F(E2eTest, SignInSpinMailAndRanks) {
    GameDriver& g = start();
    giveCats();
    JsonPtr info = g.call(GAME_MSG_ID::SIGNININFO, Msg(0), GAME_MSG_ID::SIGNININFO);
    ASSERT_TRUE(info);
    JsonPtr sign = g.call(GAME_MSG_ID::SIGNIN, Msg(0), GAME_MSG_ID::SIGNIN);
    ASSERT_TRUE(sign);
    EXPECT_EQ((*sign)["code"].toInt(), 0);
    const int day = GameManager::LoginSignInData().curIndex;
    EXPECT_EQ(day, (*sign)["curIndex"].toInt());
    JsonPtr again = g.call(GAME_MSG_ID::SIGNIN, Msg(0), GAME_MSG_ID::SIGNIN);
    ASSERT_TRUE(again);
    EXPECT_NE((*again)["code"].toInt(), 0);  // once per server day
    EXPECT_EQ(GameManager::LoginSignInData().curIndex, day);

    ASSERT_TRUE(g.call(GAME_MSG_ID::SPININFO, Msg(0), GAME_MSG_ID::SPININFO));
    JsonPtr turn = Msg(0);
    turn->Set("type", 0);
    JsonPtr spun = g.call(GAME_MSG_ID::SPIN, std::move(turn), GAME_MSG_ID::SPIN);
    ASSERT_TRUE(spun);
    EXPECT_EQ((*spun)["code"].toInt(), 0);
    EXPECT_EQ(GameConfigData::m_spinId, (*spun)["spinId"].toInt());

    const std::string acc = engine::Prefs::getString("account");
    // A separate process puts the mail into the server's database, addressed to the account the
    // game stored in its settings. The running server has to find it at the next mail check.
    ASSERT_EQ(server->mailSend({"--to", acc, "--title", "Gift", "--text", "For you", "--gold",
                                "1000", "--diamonds", "3"}),
              0);
    ASSERT_TRUE(g.call(GAME_MSG_ID::MAILCHECK, Msg(0), GAME_MSG_ID::MAILCHECK));
    const auto& mails = GameManager::MailList().m_MailList;
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].m_MailTitle, "Gift");
    EXPECT_EQ(mails[0].m_MailContent, "For you");
    const std::string goldBefore = GameManager::PlayerData().CurGold().toString();
    const int64_t diamondsBefore = GameManager::PlayerData().CurDiamond;
    // Claims the same mail twice. Round 0 must give code 0 and round 1 some other code, so the
    // sums after the loop show that the 1000 gold and 3 diamonds were added once.
    for (int round = 0; round < 2; ++round) {
        JsonPtr rec = Msg(0);
        // `mails` refers to the game's own list, so at() throws if the entry went away after round
        // 0, where an index would read past the end.
        rec->Set("mailId", mails.at(0).m_MailId);
        JsonPtr got = g.call(GAME_MSG_ID::MAILRECEIVE, std::move(rec), GAME_MSG_ID::MAILRECEIVE);
        ASSERT_TRUE(got);
        EXPECT_EQ((*got)["code"].toInt() == 0, round == 0);
    }
    EXPECT_EQ(GameManager::PlayerData().CurGold() - BigGold::parse(goldBefore),
              BigGold::parse("1000"));
    EXPECT_EQ(GameManager::PlayerData().CurDiamond, diamondsBefore + 3);

    JsonPtr ask = Msg(0);
    ask->Set("type", 1);
    JsonPtr ranks = g.call(GAME_MSG_ID::MAPRNAKLIST, std::move(ask), GAME_MSG_ID::MAPRNAKLIST);
    ASSERT_TRUE(ranks);
    EXPECT_TRUE((*ranks).Contains("selfinfo"));
    EXPECT_EQ(static_cast<int>(GameManager::RankinfoList().m_RankInfoList.size()),
              (*ranks)["ranklist"].Count());
}

// Leaves the game, moves the server's clock by 1000 s and the device clock by 1000000 s, and
// checks that the next start is paid by the server's clock.
TEST_F(E2eTest, OfflineProfitIsTheServersFigureAndPaidOnce) {
    start();
    giveCats();
    const size_t before = game->received().size();
    GameHooks::instance().sendSaveInfo();
    // The game is closed only after the save is acknowledged, so the server holds the player's
    // record before the time away begins.
    ASSERT_TRUE(game->pump([&] { return saveAcknowledged(before); }));
    game.reset();
    // The server marks the account seen when it notices the close; let it, then move its day.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server->advanceClock(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clock.advanceMs(int64_t{1000000} * 1000);  // the device clock races ahead: no gain
    GameDriver& g = start();
    const BigGold goldBefore = GameManager::PlayerData().CurGold();
    Global::OfflineProfit();
    JsonPtr paid;
    ASSERT_TRUE(g.pump([&] {
        // Looks through the messages of this start from the first one, so a reply that came early
        // is found too.
        for (const auto& m : g.received())
            if ((*m)["_id"].toInt() == 11) paid = JsonExt::Parse(m->toJson());
        return paid != nullptr;
    }));
    const int64_t away = (*paid)["checktime"].toLong();
    // The 1000 s are the least that can have passed. The upper bound leaves 100 s for the real
    // time around them and is far below the device's 1000000 s.
    EXPECT_GE(away, 1000);
    EXPECT_LT(away, 1100);
    const BigGold allgold = BigGold::parse((*paid)["allgold"].ToString());
    EXPECT_GT(allgold.sign(), 0);
    EXPECT_EQ(GameManager::PlayerData().CurGold() - goldBefore, allgold);
    EXPECT_EQ(GameManager::OfflineProfitData().m_Time, 0);

    // Asking again pays only the seconds since.
    const size_t count = g.received().size();
    // The search below begins at `count`, so the first payment is not taken for the second.
    Global::OfflineProfit();
    JsonPtr second;
    ASSERT_TRUE(g.pump([&] {
        for (size_t i = count; i < g.received().size(); ++i)
            if ((*g.received()[i])["_id"].toInt() == 11)
                second = JsonExt::Parse(g.received()[i]->toJson());
        return second != nullptr;
    }));
    EXPECT_LT((*second)["checktime"].toLong(), 30);
}

// The first start leaves the launch server's reply in the device's settings. The second start is
// given a port that refuses, and has to reach the game server with the game port from that reply.
TEST_F(E2eTest, LaunchServerDownTheStoredReplyCarriesTheGameOn) {
    start();
    giveCats();
    game.reset();
    const RefusingPort refusing;
    const int dead = refusing.port();
    GameDriver& g = start(dead);  // the launch address answers nothing
    EXPECT_TRUE(GameManager::Manager()->GameData().m_skip_update);
    EXPECT_EQ(GameManager::Manager()->GameData().m_gameport, server->ports().game);
    EXPECT_TRUE(g.net()->inGame());
    EXPECT_TRUE(g.net()->client().connected());
    EXPECT_EQ(GameManager::PlayerData().Name, "Whiskers");
}

// Kills the server under a connected client, changes the player while it is away and brings it
// back. The queue must drain over a single new connection, and the change must reach the server's
// record.
TEST_F(E2eTest, GameServerKilledDuringPlayLosesNothing) {
    GameDriver& g = start();
    giveCats();
    ASSERT_TRUE(g.pump([&] { return g.net()->client().connected(); }));
    // The client goes on trying the address it already has, so the restarted server must take
    // these ports and not free ones.
    const e2e::Ports ports = server->ports();
    server->kill();
    // With frames of 1 ms, waiting for the loss to be noticed moves the game's clock by 3 s at
    // most.
    ASSERT_TRUE(g.pump([&] { return !g.net()->client().connected(); }, 1));
    GameManager::PlayerData().Name = "after the crash";
    GameHooks::instance().sendTaskList();
    GameHooks::instance().sendSaveInfo();
    EXPECT_EQ(g.net()->queued(), 2u);
    // The server stays away for a while: the client keeps trying and keeps the queue.
    for (int i = 0; i < 300; ++i) g.frame(16);
    // The loop ran 300 frames of 16 ms, which is 4.8 s of game time without a server.
    EXPECT_EQ(g.net()->queued(), 2u);
    const int connectsBefore = g.connects();
    const size_t before = g.received().size();
    server->start(ports);
    // An empty queue alone would not show that the server took the save; the acknowledgement does.
    ASSERT_TRUE(g.pump([&] { return g.net()->queued() == 0 && saveAcknowledged(before); }));
    // Extra frames, so a second connection or enter would show up before the counts are compared.
    g.settle(50);
    EXPECT_EQ(g.connects(), connectsBefore + 1);  // one connection, one enter
    int enters = 0;
    for (size_t i = before; i < g.received().size(); ++i)
        enters += (*g.received()[i])["_id"].toInt() == 2;
    EXPECT_EQ(enters, 1);
    game.reset();

    // With the device's copy deleted, the name found after the next start comes from the server's
    // record.
    withStore([] { engine::Prefs::deleteKey("PlayerData"); });
    start();
    EXPECT_EQ(GameManager::PlayerData().Name, "after the crash");
}

// An enter refused after the game has started must end GameManager and load the Update scene.
TEST_F(E2eTest, ARefusedEnterGoesBackToTheUpdateScene) {
    // The first start stores the version reply; then the launch server is out of reach and the
    // game server wants a newer client than this one, which it learns from the enter.
    start();
    giveCats();
    game.reset();
    const e2e::Ports ports = server->ports();
    server->stop();
    // The same ports again, so the game port in the stored reply still leads to this server.
    server->start(ports, R"({"min_client_version": "999"})");
    const RefusingPort refusing;
    const int dead = refusing.port();
    // Built directly, because start() expects the game to get in and would fail the test here.
    game = std::make_unique<GameDriver>(root / "device", gameconfig{"127.0.0.1", dead}, clock);
    ASSERT_TRUE(game->boot());
    EXPECT_TRUE(GameManager::Manager()->GameData().m_skip_update);  // on the stored reply
    ASSERT_TRUE(game->pump([&] { return !game->alive(); }));
    game->settle(3);
    // Exactly one load is recorded, the return to Update, and none of Main.
    EXPECT_EQ(game->scenes(), std::vector<std::string>{"Update"});
    bool refused = false;
    for (const auto& m : game->received())
        if ((*m)["_id"].toInt() == 2) refused = (*m)["code"].toInt() == 46400;
    EXPECT_TRUE(refused);
}

}  // namespace
