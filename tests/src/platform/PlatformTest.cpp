// Tests of src/platform: the channel layer's account and the usage statistics against a real
// HTTP endpoint on 127.0.0.1, with the retry waits on the manual clock.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/device/Device.h"
#include "engine/net/Socket.h"
#include "engine/prefs/Prefs.h"
#include "src/core/Global.h"
#include "src/platform/SDK.h"
#include "src/platform/Vemo.h"
#include "src/platform/VemoStat.h"
#include "tests/src/player/SpineFixture.h"

namespace {

// The statistics endpoint: keeps every query it is sent.
struct StatServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::vector<std::string> queries;

    StatServer() {
        // The query is rebuilt in this fixed key order and a key that was not sent is left out, so
        // a login without "other" ends at its os value.
        server.Get("/stat", [this](const httplib::Request& req, httplib::Response& res) {
            std::string q;
            for (const char* key : {"event", "did", "os", "other"}) {
                if (!req.has_param(key)) continue;
                q += std::string(q.empty() ? "" : "&") + key + "=" + req.get_param_value(key);
            }
            // Requests are handled on the server's threads while the test thread reads the list
            // through got(), so both sides take the mutex.
            std::lock_guard<std::mutex> lock(mutex);
            queries.push_back(q);
            res.status = 204;
        });
        server.set_keep_alive_max_count(1);  // no idle connection holds up the stop
        // Binding comes before the thread starts, so the free port the system picked is known when
        // the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        // Listening blocks until stop(), hence the thread of its own. The constructor then waits
        // for the server to run, so no test sends to one that is not up yet.
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StatServer() {
        // The stop must come first: it ends the listening loop, without which the join would wait
        // forever.
        server.stop();
        thread.join();
    }
    // Hands out a copy in order of arrival, which the caller can sort without holding the lock.
    std::vector<std::string> got() {
        std::lock_guard<std::mutex> lock(mutex);
        return queries;
    }
};

// SDK and VemoStat keep static state, so it is cleared both before and after each test. The HTTP
// client belongs to the fixture and is only lent to VemoStat.
class PlatformTest : public spine_test::SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        engine::Device::configure({.dataFolder = dir.path()});
        SDK::destroy();
        VemoStat::Reset();
        VemoStat::setHttpClient(&http);
    }
    void TearDown() override {
        VemoStat::Reset();
        // Taken back here because http dies with the fixture, while the static VemoStat lives on
        // into the next test.
        VemoStat::setHttpClient(nullptr);
        SDK::destroy();
        engine::Device::configure({});
        SpineTest::TearDown();
    }
    // Frames with a short pause, so the server thread and the kernel can move; bounded.
    bool Pump(const std::function<bool()>& done, int frames = 3000) {
        // The condition is tested before each tick and may do work of its own, such as accepting
        // connections.
        for (int i = 0; i < frames && !done(); ++i) {
            VemoStat::tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more test, so a condition met by the very last tick still counts.
        return done();
    }
    engine::http::HttpClient http;
};

TEST_F(PlatformTest, ChannelAndAccountComeFromTheStoreOrTheVendorId) {
    SDK& sdk = SDK::create();
    EXPECT_EQ(&sdk, SDK::current);
    EXPECT_EQ(sdk.m_channel, 8002);
    EXPECT_EQ(Global::CurrLanguage, Language::ChineseSimplified);
    // No vendor library here and nothing stored: the game server will make the account.
    EXPECT_EQ(sdk.m_account, "");
    sdk.SaveAccount("a1b2c3");
    EXPECT_EQ(engine::Prefs::getString("account"), "a1b2c3");
    // Closing and reopening the store, then making a new SDK, shows that the account comes back
    // from the database file and not from memory.
    engine::Prefs::close();
    engine::Prefs::open(dir.path() / "prefs.db");
    SDK::destroy();
    EXPECT_EQ(SDK::create().m_account, "a1b2c3");
    EXPECT_EQ(&SDK::create(), SDK::current);
}

TEST_F(PlatformTest, EventsCarryTheirFieldsInOrder) {
    StatServer stat;
    SDK::create();
    VemoStat::setEndpoint(VemoStat::Endpoint{"127.0.0.1", stat.port});
    // Without the vendor's id the engine's device id is sent.
    const std::string did = engine::Device::deviceId();
    ASSERT_EQ(VemoStat::did(), did);
    EXPECT_EQ(VemoStat::buildUrl("login", std::nullopt),
              "http://127.0.0.1:" + std::to_string(stat.port) + "/stat?event=login&did=" + did +
                  "&os=8002");
    VemoStat::StatLogin();
    VemoStat::StatAd(13);
    ASSERT_TRUE(Pump([] { return VemoStat::pendingCount() == 0; }));
    auto got = stat.got();
    // The two requests may arrive in either order; sorting puts "event=ad" before "event=login".
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"event=ad&did=" + did + "&os=8002&other=13",
                                             "event=login&did=" + did + "&os=8002"}));
}

TEST_F(PlatformTest, UnansweredEventIsSentThreeTimesThenDropped) {
    // Takes each connection and closes it unanswered: a network error every time.
    auto listener = engine::net::TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    int connections = 0;
    // Takes every connection waiting at the moment and ends when accept() gives nothing, so it can
    // be called from the pumping loop.
    auto serve = [&] {
        while (auto s = listener->accept()) {
            ++connections;
            s->close();
        }
    };
    SDK::create();
    VemoStat::setEndpoint(VemoStat::Endpoint{"127.0.0.1", listener->port()});
    VemoStat::StatLogin();
    // Waits for the connection and also for the client to be finished with it, so the manual clock
    // is not moved while a request is still under way.
    auto settle = [&](int want) {
        return Pump([&] {
            serve();
            return connections >= want && http.activeCount() == 0;
        });
    };
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(connections, 1);
    // The first retry waits 120 s: after 119 s twenty ticks bring no connection, and the one
    // second added below brings the second.
    clock.advanceMs(119000);
    for (int i = 0; i < 20; ++i) VemoStat::tick();
    serve();
    EXPECT_EQ(connections, 1);
    clock.advanceMs(1000);
    ASSERT_TRUE(settle(2));
    // The second wait is twice as long, 240 s, tested in the same way with 239 s and then 1 s.
    clock.advanceMs(239000);
    for (int i = 0; i < 20; ++i) VemoStat::tick();
    serve();
    EXPECT_EQ(connections, 2);
    clock.advanceMs(1000);
    ASSERT_TRUE(settle(3));
    EXPECT_TRUE(Pump([] { return VemoStat::pendingCount() == 0; }));
    // An hour is far beyond both waits, so a fourth attempt would show up here.
    clock.advanceMs(3600 * 1000);
    for (int i = 0; i < 50; ++i) {
        VemoStat::tick();
        serve();
    }
    EXPECT_EQ(connections, 3);
}

TEST_F(PlatformTest, MissingEndpointSettingTurnsStatisticsOff) {
    // The test's own folder holds no endpoint setting, so loading gives nothing. The variable is
    // removed before the next load, which must find the shipped setting, and so that later tests
    // do not inherit it.
    setenv("CATS_CONFIG_DIR", dir.path().c_str(), 1);
    EXPECT_FALSE(VemoStat::loadEndpoint());
    unsetenv("CATS_CONFIG_DIR");
    auto ep = VemoStat::loadEndpoint();
    ASSERT_TRUE(ep);  // the shipped setting
    EXPECT_EQ(ep->host, "127.0.0.1");
    // With no endpoint an event is not even queued, so the pending count stays 0 without any tick.
    VemoStat::setEndpoint(std::nullopt);
    VemoStat::StatLogin();
    EXPECT_EQ(VemoStat::pendingCount(), 0u);
}

}  // namespace
