// The game connection against a scripted game server on 127.0.0.1: first entry, offline play,
// the wait ids, the lazy re-entry with its queue, a refused entry, and the 300-tick save.
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsStore.h"
#include "tests/src/servers/ServerTestSupport.h"

namespace {

using servertest::Msg;
using servertest::NetGameTest;

TEST_F(NetGameTest, FirstEntryRetriesEveryTwoSecondsAndCreatesTheAccount) {
    useGameServer();
    game.reply = nullptr;  // takes the requests, answers none
    gm().StartGame();
    ASSERT_TRUE(pump([&] { return game.got.size() == 1; }));
    EXPECT_TRUE(net().waiting());
    // The server drops the connection: the next attempt waits for 2 s after the last began.
    game.conn.reset();
    ASSERT_TRUE(pump([&] { return !net().client().connected(); }, 1));
    settle();
    EXPECT_EQ(game.got.size(), 1u);
    ASSERT_TRUE(pump([&] { return game.got.size() == 2; }, 100));

    acceptEnters();
    game.conn.reset();
    ASSERT_TRUE(pump([&] { return net().inGame(); }, 100));
    const JsonData& enter = *game.got.back();
    EXPECT_EQ(enter.toJson().substr(0, 20), R"({"_id":2,"timestamp")");
    JsonData& e = *game.got.back();
    EXPECT_EQ(e["acc"].ToString(), "");
    EXPECT_EQ(e["cid"].toInt(), 8002);
    EXPECT_EQ(e["baseinfo"].toInt(), 1);  // no gold yet: the server is asked for the record
    EXPECT_EQ(e["taskinfo"].toInt(), 1);
    EXPECT_EQ(e["playinfo"].toInt(), 1);
    EXPECT_LT(e["timestamp"].toInt(), 60000);
    EXPECT_EQ(engine::Prefs::getString("account"), "acc-new-1");
    EXPECT_EQ(SDK::current->m_account, "acc-new-1");
    EXPECT_FALSE(net().waiting());
    ASSERT_TRUE(pump([&] { return !loadedScenes.empty(); }));
    EXPECT_EQ(loadedScenes, std::vector<std::string>{"Main"});
}

// The server lost the account (a restore from an older backup) while the game runs: the
// re-entry under the stored name makes a new account, whose name must be on disk at once, not
// at some later save.
TEST_F(NetGameTest, AnAccountMadeAgainOnReEntryIsOnDiskAtOnce) {
    GameManager::PlayerData().Exp = 10;
    useGameServer();
    acceptEnters();
    gm().StartGame();
    ASSERT_TRUE(pump([&] { return net().inGame() && net().client().connected(); }));
    ASSERT_EQ(SDK::current->m_account, "acc-new-1");
    game.conn.reset();
    ASSERT_TRUE(pump([&] { return !net().client().connected(); }, 1));
    game.reply = [this](JsonData& m) {
        if (m["_id"].toInt() != 2) return;
        JsonPtr r = Msg(2);
        r->Set("code", 0);
        r->Set("isnew", 1);
        r->Set("acc", "acc-made-again");
        game.send(std::move(r));
    };
    game.got.clear();
    net().sendmsg(GAME_MSG_ID::MAILCHECK, Msg(0));
    ASSERT_TRUE(pump([&] { return SDK::current->m_account == "acc-made-again"; }));
    EXPECT_EQ((*game.got.front())["acc"].ToString(), "acc-new-1");
    // What another reader of the file sees, the game's own store left open.
    engine::PrefsStore disk(engine::Prefs::defaultFile());
    EXPECT_EQ(disk.getString("account"), "acc-made-again");
}

TEST_F(NetGameTest, FirstStartOfflineWithALocalRecordPlaysWithoutTheServer) {
    GameManager::PlayerData().Exp = 10;
    JsonHelper::Save(CacheKey::PlayerData, GameManager::PlayerData());
    engine::Device::setReachabilityOverride(false);
    useGameServer();
    gm().StartGame();
    // Checked before any frame runs: with a local record and no network, StartGame enters the game
    // within the call.
    EXPECT_TRUE(net().inGame());
    EXPECT_FALSE(net().waiting());
    settle();
    EXPECT_EQ(loadedScenes, std::vector<std::string>{"Main"});
    // The server listens and its address is set, so zero means that no connection was tried.
    EXPECT_EQ(game.connections, 0);
    // Offline: a wait-id message is refused with the dialog, a save dropped quietly.
    net().sendmsg(GAME_MSG_ID::SIGNIN, Msg(8));
    net().sendmsg(GAME_MSG_ID::SAVEINFO, Msg(6));
    EXPECT_EQ(net().queued(), 0u);
    EXPECT_FALSE(net().waiting());
}

TEST_F(NetGameTest, MessagesWhileDisconnectedShareOneEnterAndGoOutInOrder) {
    GameManager::PlayerData().Exp = 10;
    useGameServer();
    acceptEnters();
    gm().StartGame();
    ASSERT_TRUE(pump([&] { return net().inGame() && net().client().connected(); }));
    game.conn.reset();
    ASSERT_TRUE(pump([&] { return !net().client().connected(); }, 1));
    game.got.clear();
    int reconnects = 0;
    gm().addReconnectHandler([&] { ++reconnects; });
    JsonPtr a = Msg(0);
    a->Set("mailId", int64_t{7});
    net().sendmsg(GAME_MSG_ID::MAILREAD, std::move(a));
    net().sendmsg(GAME_MSG_ID::MAILALLDEL, Msg(0));
    EXPECT_EQ(net().queued(), 2u);
    ASSERT_TRUE(pump([&] { return game.got.size() == 3; }));
    EXPECT_EQ(game.ids(), (std::vector<int>{2, 23, 27}));
    EXPECT_EQ((*game.got[1])["mailId"].toLong(), 7);
    EXPECT_EQ(net().queued(), 0u);
    EXPECT_EQ(reconnects, 1);
}

TEST_F(NetGameTest, AWaitedReplyHoldsOtherMessagesAndAnyReplyEndsTheWait) {
    GameManager::PlayerData().Exp = 10;
    useGameServer();
    acceptEnters();
    gm().StartGame();
    ASSERT_TRUE(pump([&] { return net().inGame() && net().client().connected(); }));
    game.got.clear();
    // Entry is over, so switching replies off now leaves the spin unanswered and the wait open.
    game.reply = nullptr;
    JsonPtr spin = Msg(0);
    spin->Set("type", 0);
    net().sendmsg(GAME_MSG_ID::SPIN, std::move(spin));
    EXPECT_TRUE(net().waiting());
    net().sendmsg(GAME_MSG_ID::SAVEINFO, Msg(0));  // the periodic save while the wheel waits
    ASSERT_TRUE(pump([&] { return game.got.size() == 1; }));
    settle();
    EXPECT_EQ(game.ids(), std::vector<int>{31});
    // A reply of another id ends the wait all the same.
    JsonPtr push = Msg(18);
    push->Set("gameConfig", 1);
    game.send(std::move(push));
    ASSERT_TRUE(pump([&] { return !net().waiting(); }));
}

TEST_F(NetGameTest, RecordsSentWhileTheServerIsDownWaitForItAndNothingIsLost) {
    GameManager::PlayerData().Exp = 10;
    useGameServer();
    acceptEnters();
    gm().StartGame();
    ASSERT_TRUE(pump([&] { return net().inGame() && net().client().connected(); }));
    // Read before kill(), after which port() returns 0. The same port is opened again later
    // because the game data still holds it.
    const int port = game.port();
    game.kill();
    ASSERT_TRUE(pump([&] { return !net().client().connected(); }, 1));
    GameManager::PlayerData().Name = "first";
    GameHooks::instance().sendSaveInfo();
    GameManager::PlayerData().Name = "second";
    GameHooks::instance().sendSaveInfo();  // replaces the older whole record in the queue
    JsonPtr read = Msg(0);
    read->Set("mailId", int64_t{3});
    net().sendmsg(GAME_MSG_ID::MAILREAD, std::move(read));
    // Attempts fail while nobody listens; the queue stays.
    for (int i = 0; i < 5; ++i) settle(10), frame(2100);
    EXPECT_EQ(net().queued(), 2u);

    game.listener = engine::net::TcpListener::listen("127.0.0.1", port);
    ASSERT_TRUE(game.listener) << "port " << port << " was taken meanwhile";
    game.got.clear();
    ASSERT_TRUE(pump([&] { return game.got.size() == 3; }, 100));
    // The enter precedes the queue, and the replaced record still goes out ahead of the mail
    // message sent after it.
    EXPECT_EQ(game.ids(), (std::vector<int>{2, 6, 23}));
    EXPECT_EQ((*game.got[1])["allInfo"]["name"].ToString(), "second");
    EXPECT_EQ(net().queued(), 0u);
    settle();
    EXPECT_EQ(game.got.size(), 3u);  // one enter only
}

TEST_F(NetGameTest, ARefusedEnterGoesBackToTheUpdateScene) {
    useGameServer();
    game.reply = [&](JsonData& m) {
        if (m["_id"].toInt() != 2) return;
        JsonPtr r = Msg(2);
        r->Set("code", 40001);
        game.send(std::move(r));
    };
    gm().StartGame();
    ASSERT_TRUE(pump([&] { return GameManager::Manager() == nullptr; }));
    settle(3);
    EXPECT_EQ(loadedScenes, std::vector<std::string>{"Update"});
}

TEST_F(NetGameTest, ThePeriodicSaveTravelsInItsOrder) {
    GameManager::PlayerData().Exp = 10;
    GameManager::PlayerData().AutoAllTime = (int64_t{5} << 32) + 77;
    useGameServer();
    acceptEnters();
    gm().StartGame();
    ASSERT_TRUE(pump([&] { return net().inGame() && net().client().connected(); }));
    game.got.clear();
    for (int s = 0; s < 300; ++s) frame(1001);
    ASSERT_TRUE(pump([&] { return game.got.size() == 3; }));
    EXPECT_EQ(game.ids(), (std::vector<int>{14, 10, 6}));
    JsonData& info = (*game.got[2])["allInfo"];
    EXPECT_EQ(info["autotime"].toInt(), 77);
    // The time of the save, also kept in the record.
    EXPECT_EQ(info["SaveTime"].toLong(), GameManager::PlayerData().SaveTime);
    EXPECT_LE(clock.unixSeconds() - info["SaveTime"].toLong(), 2);
    EXPECT_TRUE((*game.got[0])["playInfo"]["parkour"].Contains("maplist"));
    EXPECT_EQ((*game.got[1])["AchievementTaskList"].Type(), JsonType::Array);
}

}  // namespace
