// The launch server's version check (and the game server's at the enter), error reports and
// the statistics endpoint.
#include <gtest/gtest.h>

#include <httplib.h>

#include "server/GameRules.h"
#include "server/Launch.h"
#include "server/Store.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

// The minimum is 1.2.0 for every test here, so the version strings in the tests are chosen to fall
// just below it, on it or above it. A test for another minimum needs its own fixture.
class LaunchServerTest : public ServerFixture {
protected:
    void Configure(ServerConfig& c) override {
        c.minClientVersion = "1.2.0";
        c.appUrl = "http://example.invalid/app";
        // Comes back as a nested object under "conf" in the version reply, where the first test
        // reads test = 1.
        c.confJson = R"({"test": 1})";
    }
    // Sends one version request over a client that is already connected, so several calls can
    // share a connection. Everything but "ver" is fixed, which leaves the version as the only
    // reason for a different answer. The result is empty when no reply came, so callers check it
    // before reading from it.
    Tree Version(WireClient& c, const std::string& ver) {
        Tree req = NewMessage(VERSION);
        req->Set("ver", ver);
        req->Set("cid", 8002);
        req->Set("os", "Linux");
        req->Set("rd", "77");
        return c.Call(*req, VERSION);
    }
};

TEST_F(LaunchServerTest, VersionReplyHandsOutTheGameServerAndFreshKeys) {
    WireClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", server->launchPort()));
    Tree a = Version(c, "1.2.0");
    // Parts compare as numbers: 10 is more than 2, so 1.10 passes a minimum of 1.2.0, though as
    // text it would sort below it.
    Tree b = Version(c, "1.10");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Get("code")->toInt(), 0);
    EXPECT_EQ(a->Get("ip")->ToString(), "127.0.0.1");
    EXPECT_EQ(a->Get("port")->toInt(), server->gamePort());
    EXPECT_EQ(a->Get("sa1")->Count(), 16);
    EXPECT_EQ(a->Get("sa2")->Count(), 16);
    for (const char* k : {"url", "ver", "review", "reviewlv", "update"})
        EXPECT_TRUE(a->Contains(k)) << k;
    EXPECT_EQ(a->Get("conf")->Get("test")->toInt(), 1);
    EXPECT_EQ(b->Get("code")->toInt(), 0);
    // Both replies came over one connection, so the keys must be fresh for each request and not
    // merely for each client.
    EXPECT_FALSE(JsonData::deepEquals(a->Get("sa1"), b->Get("sa1")));
    EXPECT_FALSE(JsonData::deepEquals(a->Get("sa2"), b->Get("sa2")));

    // Both pairs open the game server.
    for (Tree* reply : {&a, &b}) {
        // The keys travel as JSON arrays of 16 numbers and are turned back into bytes one by one.
        // The first pair is used after the second was handed out, so a later reply must not cancel
        // an earlier one.
        VersionKeys k;
        for (int i = 0; i < 16; ++i) {
            k.sa1[i] = (*reply)->Get("sa1")->At(i)->toByte();
            k.sa2[i] = (*reply)->Get("sa2")->At(i)->toByte();
        }
        WireClient g;
        ASSERT_TRUE(g.Connect("127.0.0.1", server->gamePort()));
        g.UseKeys(k);
        Tree enter = g.Call(*EnterRequest(""), 2);
        ASSERT_TRUE(enter);
        EXPECT_EQ(enter->Get("code")->toInt(), 0);
    }
}

TEST_F(LaunchServerTest, OldClientsAreToldToUpdate) {
    WireClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", server->launchPort()));
    // 1.1.9 fails on the second part and 0.9 on the first. An empty or non-numeric version is
    // still answered with code 1, like an old one.
    for (const char* ver : {"1.1.9", "0.9", "", "abc"}) {
        Tree r = Version(c, ver);
        ASSERT_TRUE(r) << ver;
        EXPECT_EQ(r->Get("code")->toInt(), 1) << ver;
        EXPECT_EQ(r->Get("appurl")->ToString(), "http://example.invalid/app");
        // A refused client gets the download address but no keys.
        EXPECT_FALSE(r->Contains("sa1"));
    }
    // A part left out counts as zero, so 1.2 equals 1.2.0.
    EXPECT_EQ(LaunchRules::CompareVersions("1.2", "1.2.0"), 0);
    EXPECT_EQ(LaunchRules::CompareVersions("1.10.0", "1.9.9"), 1);
}

// A client that missed the launch server enters with its stored reply's keys: the game
// server applies the same minimum to the "ver" of the enter, before any account is made.
TEST_F(LaunchServerTest, TheGameServerRefusesTheEnterOfAnOldClient) {
    struct Case {
        const char* ver;  // nullptr: the key is left out
        int code;
    };
    // An empty version is refused, but a request without the key is let in: the minimum applies
    // only to a version that was sent.
    for (const Case& c :
         {Case{"1.1.9", kCodeClientTooOld}, Case{"0.9", kCodeClientTooOld},
          Case{"", kCodeClientTooOld}, Case{"1.2.0", 0}, Case{"1.10", 0}, Case{nullptr, 0}}) {
        const std::string label = c.ver ? c.ver : "(none)";
        // Counted anew for each case, since the accepted ones before it have added rows to the
        // same database.
        const int64_t accountsBefore = OpenSqliteStore(DbPath())->CountRows("accounts");
        WireClient w;
        ASSERT_TRUE(w.Connect("127.0.0.1", keys.port));
        w.UseKeys(keys);
        Tree req = EnterRequest("");
        if (c.ver) req->Set("ver", c.ver);
        Tree reply = w.Call(*req, ENTER_GAME);
        ASSERT_TRUE(reply) << label;
        EXPECT_EQ(reply->Get("code")->toInt(), c.code) << label;
        // The account name in the reply and the new row must both follow the code: present with 0,
        // absent otherwise.
        EXPECT_EQ(reply->Contains("acc"), c.code == 0) << label;
        EXPECT_EQ(OpenSqliteStore(DbPath())->CountRows("accounts"),
                  accountsBefore + (c.code == 0 ? 1 : 0))
            << label;
        if (c.code != 0) {
            // Still not entered: a record sent now costs the connection.
            Tree save = NewMessage(SAVEINFO);
            save->Set("allInfo", SampleAllInfo("100", {1}));
            EXPECT_FALSE(w.Call(*save, SAVEINFO, nullptr, 1000)) << label;
        }
    }
    // A version of the wrong kind is a broken request.
    WireClient w;
    ASSERT_TRUE(w.Connect("127.0.0.1", keys.port));
    w.UseKeys(keys);
    Tree req = EnterRequest("");
    // A number where a string belongs gets no reply at all, unlike an old version, which is
    // answered with a code.
    req->Set("ver", 2);
    EXPECT_FALSE(w.Call(*req, ENTER_GAME, nullptr, 1000));
}

TEST_F(LaunchServerTest, ErrorReportsAreStoredAFewPerConnection) {
    WireClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", server->launchPort()));
    for (int i = 0; i < 10; ++i) {
        Tree log = NewMessage(LOG);
        log->Set("ver", "1.2.0");
        log->Set("cid", 8002);
        log->Set("device", "phone");
        log->Set("name", "NullReference " + std::to_string(i));
        log->Set("stack", "at Main()");
        // Reports are only sent, with no reply awaited, so all ten can be queued ahead of the
        // version request.
        ASSERT_TRUE(c.Send(*log));
    }
    // A version request behind them is still answered: the reports cost nothing else.
    ASSERT_TRUE(Version(c, "2.0"));
    // Counted after the version reply, because the sends above wait for nothing. Ten reports went
    // in and three rows are kept.
    EXPECT_EQ(OpenSqliteStore(DbPath())->CountRows("launch_log"), 3);
}

TEST_F(LaunchServerTest, StatisticsRequestsAreStored) {
    httplib::Client http("127.0.0.1", server->statPort());
    // The "other" value is percent-encoded JSON and decodes to {"a":1}.
    auto ok = http.Get("/stat?event=login&did=dev1&os=Linux&other=%7B%22a%22%3A1%7D");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // Decodes to the bytes FF FE, which can never occur in UTF-8.
    auto bad = http.Get("/stat?event=%FF%FE&did=x");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    auto missing = http.Get("/stat?did=x");
    EXPECT_EQ(missing->status, 400);
    // Three requests were made, but the two answered with 400 must leave no row.
    EXPECT_EQ(OpenSqliteStore(DbPath())->CountRows("stat"), 1);
}

}  // namespace
}  // namespace catsrv::test
