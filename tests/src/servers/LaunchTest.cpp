// The launch step against a scripted launch server: the version reply, the stored reply after
// 5 s or when offline, the 15 s windows, and the error reports.
#include "tests/src/servers/ServerTestSupport.h"

namespace {

using servertest::Msg;
using servertest::NetGameTest;

// Builds a version reply with fresh trees on each call. The two key arrays get ranges that don't
// overlap, 1 to 16 and 200 to 215, so a test can tell from a single element which array it came
// from.
JsonPtr Reply(int code, const std::string& ip, int port) {
    JsonPtr r = Msg(1);
    r->Set("code", code);
    r->Set("appurl", "http://127.0.0.1/app");
    JsonPtr sa1 = JsonData::Create(), sa2 = JsonData::Create();
    for (int i = 0; i < 16; ++i) {
        sa1->Add(i + 1);
        sa2->Add(200 + i);
    }
    r->Set("sa1", std::move(sa1));
    r->Set("sa2", std::move(sa2));
    r->Set("ip", ip);
    r->Set("port", port);
    r->Set("url", "http://127.0.0.1:27103/");
    r->Set("ver", 4);
    r->Set("review", "http://127.0.0.1/review");
    r->Set("reviewlv", 5);
    JsonPtr conf = JsonData::Create();
    conf->Set("test", 1);
    r->Set("conf", std::move(conf));
    return r;
}

class LaunchTest : public NetGameTest {
protected:
    // Takes a maker and not a finished reply, because sending gives the tree away and a repeated
    // request needs a new one. Messages with another id are recorded but get no answer.
    void answerVersions(std::function<JsonPtr()> make) {
        launch.reply = [this, make](JsonData& m) {
            if (m["_id"].toInt() == 1) launch.send(make());
        };
    }
};

TEST_F(LaunchTest, AVersionReplyFillsTheLaunchDataAndIsStored) {
    answerVersions([] { return Reply(0, "127.0.0.1", 27101); });
    ASSERT_TRUE(cats::servers::StartLaunch());
    EXPECT_FALSE(cats::servers::StartLaunch());  // once per game manager object
    ASSERT_TRUE(pump([] { return cats::servers::launchFinished(); }));
    JsonData& req = *launch.got.at(0);
    EXPECT_EQ(req["cid"].toInt(), 8002);
    const int rd = std::stoi(req["rd"].ToString());
    EXPECT_TRUE(rd >= 10 && rd <= 9999999) << rd;
    EXPECT_TRUE(req.Contains("ver") && req.Contains("os"));
    const auto& gd = gm().GameData();
    EXPECT_EQ(gd.m_gameip, "127.0.0.1");
    EXPECT_EQ(gd.m_gameport, 27101);
    // The last element of "sa1" is 15 + 1 = 16 and the first of "sa2" is 200, so this pair fails
    // if the arrays are swapped or cut short.
    EXPECT_EQ(gd.m_game_earr[15], 16);
    EXPECT_EQ(gd.m_game_darr[0], 200);
    EXPECT_EQ(gd.m_downloadversion, 4);
    EXPECT_FALSE(gd.m_bupdate);
    EXPECT_FALSE(gd.m_skip_update);  // no "update": unchanged
    EXPECT_TRUE(GameManager::isTestVersion());
    // The stored text keeps "conf", though the live tree gave it away.
    JsonPtr stored = JsonExt::Parse(engine::Prefs::getString("verInfo"));
    EXPECT_EQ((*stored)["conf"]["test"].toInt(), 1);
}

TEST_F(LaunchTest, UpdateCodeAndSkipFlag) {
    // Code 1 demands an update. With code 0, "update" 0 sets the skip flag and 2 leaves it clear.
    struct Case {
        int code;
        std::optional<int> update;
        bool bupdate, skip;
    } cases[] = {{1, std::nullopt, true, false}, {0, 0, false, true}, {0, 2, false, false}};
    for (const auto& c : cases) {
        // Each case starts from empty data, otherwise the address and keys from one case could
        // show up in the checks of the next.
        GameManager::Manager()->GameData() = GameData{};
        JsonPtr r = Reply(c.code, "10.0.0.1", 9);
        if (c.update) r->Set("update", *c.update);
        Version::Execute(r.get());
        const auto& gd = gm().GameData();
        EXPECT_EQ(gd.m_bupdate, c.bupdate) << c.code;
        EXPECT_EQ(gd.m_skip_update, c.skip) << c.code;
        // An update demand leaves the addresses, keys and "conf" alone.
        EXPECT_EQ(gd.m_gameip, c.bupdate ? "" : "10.0.0.1");
        EXPECT_EQ(gd.m_game_earr.empty(), c.bupdate);
        if (c.bupdate) {
            EXPECT_EQ(gd.m_updateurl, "http://127.0.0.1/app");
        }
    }
    // Short key arrays fail the reply; nothing is finished.
    JsonPtr bad = Reply(0, "10.0.0.2", 9);
    (*bad)["sa1"].Clear();
    (*bad)["sa1"].Add(1);
    EXPECT_THROW(Version::Execute(bad.get()), JsonAccessError);
}

TEST_F(LaunchTest, ASilentServerGivesWayToTheStoredReplyAfterFiveSeconds) {
    // The address differs from the one the live replies use, so finding it later proves that the
    // stored text was the source.
    engine::Prefs::setString("verInfo", Reply(0, "127.0.0.9", 4321)->toJson());
    launch.reply = nullptr;  // accepts and never answers
    ASSERT_TRUE(cats::servers::StartLaunch());
    // Frames of 1 ms keep the manual clock almost still while the real socket delivers, leaving
    // the 5 s count below nearly untouched.
    ASSERT_TRUE(pump([&] { return launch.got.size() == 1; }, 1));
    EXPECT_FALSE(cats::servers::launchFinished());
    // 49 frames of 100 ms make 4.9 s, just short of the limit; the 200 ms frame after the check
    // brings it to at least 5.1 s.
    for (int i = 0; i < 49; ++i) frame(100);
    EXPECT_FALSE(cats::servers::launchFinished());
    frame(200);
    EXPECT_TRUE(cats::servers::launchFinished());
    EXPECT_EQ(gm().GameData().m_gameip, "127.0.0.9");
    // The reply has no "update" field, so the flag comes from using the stored reply.
    EXPECT_TRUE(gm().GameData().m_skip_update);
}

TEST_F(LaunchTest, WithoutAStoredReplyTheRequestRepeatsInFifteenSecondWindows) {
    launch.reply = nullptr;
    std::vector<std::string> drops;
    ASSERT_TRUE(cats::servers::StartLaunch());
    // Subscribed before any frame runs, so a drop during the pumping below is recorded too.
    LaunchConnection::live()->manager().client().disconnectEvent.subscribe(
        [&](NetTCPClient*, const std::string& why) { drops.push_back(why); });
    ASSERT_TRUE(pump([&] { return launch.got.size() == 1; }, 1));
    // 149 frames of 100 ms make 14.9 s, inside the first window; the next 200 ms cross 15 s.
    for (int i = 0; i < 149; ++i) frame(100);
    EXPECT_TRUE(drops.empty());
    EXPECT_EQ(launch.got.size(), 1u);
    frame(200);
    EXPECT_EQ(drops, std::vector<std::string>{"connect server timeout"});
    ASSERT_TRUE(pump([&] { return launch.got.size() == 2; }, 1));
    EXPECT_FALSE(cats::servers::launchFinished());
}

TEST_F(LaunchTest, OfflineWithAStoredReplyGoesOnAtOnce) {
    engine::Prefs::setString("verInfo", Reply(0, "127.0.0.7", 7777)->toJson());
    engine::Device::setReachabilityOverride(false);
    ASSERT_TRUE(cats::servers::StartLaunch());
    // No frame has run yet, so the stored reply must be applied within StartLaunch itself.
    EXPECT_TRUE(cats::servers::launchFinished());
    EXPECT_EQ(gm().GameData().m_gameport, 7777);
    EXPECT_TRUE(gm().GameData().m_skip_update);
    settle();
    EXPECT_EQ(launch.connections, 0);
}

TEST_F(LaunchTest, ErrorReportsWaitForTheLaunchAndComeAtMostEveryHundredSeconds) {
    answerVersions([] { return Reply(0, "127.0.0.1", 27101); });
    engine::Log::error("before the launch");  // dropped, but starts the quiet period
    ASSERT_TRUE(cats::servers::StartLaunch());
    ASSERT_TRUE(pump([] { return cats::servers::launchFinished(); }));
    clock.advanceMs(30000);
    engine::Log::error("too soon");
    settle();
    // 30 s + 71 s = 101 s since the first error but only 71 s since the second, so a suppressed
    // error must not restart the quiet period.
    clock.advanceMs(71000);
    engine::Log::error("reported");
    ASSERT_TRUE(pump([&] { return launch.got.size() == 2; }));
    // Gives a wrongly sent extra report time to arrive before the exact id list is checked.
    settle();
    EXPECT_EQ(launch.ids(), (std::vector<int>{1, 2}));
    JsonData& log = *launch.got[1];
    EXPECT_EQ(log["name"].ToString(), "reported");
    EXPECT_EQ(log["cid"].toInt(), 8002);
    EXPECT_TRUE(log.Contains("device") && log.Contains("stack") && log.Contains("ver"));
}

}  // namespace
