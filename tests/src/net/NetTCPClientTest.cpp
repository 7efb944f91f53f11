// Tests of src/net/NetTCPClient.h on real loopback sockets, and of its timeouts on a manual
// clock with a socket that stays pending.
//
// Sections: connecting and timeouts, receiving and sending, short client, host lookup.
#include "src/net/NetTCPClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "tests/src/net/NetTestSupport.h"
#include "tests/support/RefusingPort.h"

namespace {

using nettest::Pump;
using nettest::RawServer;

// A connection attempt that never completes nor fails.
class PendingSocket : public engine::net::Socket {
public:
    // Zero bytes with kInProgress is the answer of a non-blocking connect that has only started.
    // As the polls below stay false, the client never sees success or failure, and only its own
    // timeout can end the attempt.
    engine::net::SocketResult connect(const engine::net::Endpoint&) override {
        return {0, engine::net::kInProgress, "operation in progress"};
    }
    bool pollError() override { return false; }
    bool pollWritable() override { return false; }
    bool pollReadable() override { return false; }
    engine::net::SocketResult send(const uint8_t*, size_t) override { return {}; }
    engine::net::SocketResult receive(uint8_t*, size_t) override { return {}; }
    void close() override {}
};

// Records its events; consumes received bytes as `consume` says.
class TestClient : public NetTCPClient {
public:
    // A receive buffer of twice maxMsgSize follows from onceinit, so 1024 gives 2048. The
    // subscribers capture this, so a client has to stay where it was built.
    explicit TestClient(int maxMsgSize = 1024) {
        onceinit(maxMsgSize, 65536);
        connectEvent.subscribe([this](NetTCPClient*) { ++connects; });
        disconnectEvent.subscribe(
            [this](NetTCPClient*, const std::string& why) { reasons.push_back(why); });
    }
    // The return value is the new read offset in buf, not the number of bytes used: with offset 0,
    // count 20 and a consume that leaves 3, it is 17. The unread bytes start at buf + offset. Each
    // call overwrites seen, which therefore holds only the latest view.
    int handle(uint8_t* buf, int offset, int count) override {
        seen.assign(buf + offset, buf + offset + count);
        return offset + consume(count);
    }
    void heartbeat() override { ++heartbeats; }

    // Maps the number of unread bytes to the number taken. The default takes all of them; tests
    // replace it to leave a rest or to take nothing.
    std::function<int(int)> consume = [](int count) { return count; };
    std::vector<uint8_t> seen;
    std::vector<std::string> reasons;
    int connects = 0;
    int heartbeats = 0;
};

// The vector returned is a temporary. Bytes("x").data() is valid only until the end of the full
// expression, which is enough for an argument of one send call but not for a pointer kept
// afterwards.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// ---- connecting and timeouts --------------------------------------------------------------------

TEST(NetTCPClientTest, PendingAttemptTimesOutAfterTenSeconds) {
    // Declared before the client, so the client reads the manual clock from its first call and is
    // destroyed before the clock is taken away again.
    nettest::ClockScope time;
    TestClient client;
    client.setSocketFactory([](auto&&...) { return std::make_unique<PendingSocket>(); });
    client.init("127.0.0.1", 7001);
    // True means only that an attempt is under way: there is a socket, but connected() is still
    // false.
    ASSERT_TRUE(client.connect());
    EXPECT_TRUE(client.hasSocket());
    EXPECT_FALSE(client.connected());
    // The limit is exclusive: at exactly 10000 ms the attempt still lives, and the one millisecond
    // added below ends it.
    time.clock.advanceMs(10000);
    client.tick();
    EXPECT_TRUE(client.reasons.empty());
    time.clock.advanceMs(1);
    client.tick();
    EXPECT_EQ(client.reasons, std::vector<std::string>{"connect timeout"});
    EXPECT_FALSE(client.hasSocket());
    // The drop has already removed the socket, so a further tick must not report the same timeout
    // again.
    client.tick();
    EXPECT_EQ(client.reasons.size(), 1u);
}

TEST(NetTCPClientTest, RefusedConnectionReportsConnectFailed) {
    const RefusingPort refusing;
    const int port = refusing.port();
    TestClient client;
    client.init("127.0.0.1", port);
    // The result is not checked, because it does not matter whether the refusal shows up here or
    // in a later tick: Pump ends as soon as a reason has been recorded.
    client.connect();
    Pump([&] { client.tick(); }, [&] { return !client.reasons.empty(); });
    EXPECT_EQ(client.reasons, std::vector<std::string>{"connect failed"});
    EXPECT_EQ(client.connects, 0);
}

TEST(NetTCPClientTest, LookupFailureIsReportedWithoutASocket) {
    // The cases are an empty host, port 0 and a port above 65535. The first element spells out the
    // pair type, which is what lets the plain braces after it convert to the same type.
    for (auto [host, port] :
         {std::pair<std::string, int>{"", 7001}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}}) {
        TestClient client;
        client.init(host, port);
        // No tick follows: a lookup that cannot succeed is reported through the event before
        // connect() returns.
        EXPECT_FALSE(client.connect());
        EXPECT_EQ(client.reasons, std::vector<std::string>{"resolve host meet error"});
    }
}

// ---- receiving and sending ----------------------------------------------------------------------

TEST(NetTCPClientTest, ReceivesAndReportsServerClose) {
    // The manual clock is never advanced in this test, so no timeout can fire however long the
    // pumping takes in real time.
    nettest::ClockScope time;
    RawServer server;
    TestClient client;
    client.init("127.0.0.1", server.port());
    client.connect();
    // Both conditions are needed. The kernel can complete the client's connection before the
    // server has accepted it, and sendAll() uses peer without a check.
    Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return client.connected() && server.peer; });
    EXPECT_EQ(client.connects, 1);
    server.sendAll(Bytes("hello"));
    Pump([&] { client.tick(); }, [&] { return !client.seen.empty(); });
    EXPECT_EQ(client.seen, Bytes("hello"));
    // Consumed bytes stay in the buffer and only the read offset moves past them, here from 0 to
    // 5.
    EXPECT_EQ(client.bufferOffset(), 5);
    // Destroying the accepted socket closes the server's end, which the client notices while
    // ticking.
    server.peer.reset();
    Pump([&] { client.tick(); }, [&] { return !client.reasons.empty(); });
    EXPECT_EQ(client.reasons, std::vector<std::string>{"connection is closed by server"});
    EXPECT_FALSE(client.connected());
    // A drop also clears received data, so nothing from the old connection can be parsed as part
    // of a later one.
    EXPECT_EQ(client.bufferLength(), 0);
    EXPECT_FALSE(client.send(Bytes("x").data(), 1));
}

TEST(NetTCPClientTest, UnconsumedBytesStayUntilTheCompactionThreshold) {
    RawServer server;
    TestClient client(32);  // receive buffer 64
    // Each call to handle() leaves the last three bytes unread, as if a message were still
    // incomplete.
    client.consume = [](int count) { return count - 3; };
    client.init("127.0.0.1", server.port());
    client.connect();
    Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return client.connected() && server.peer; });
    server.sendAll(Bytes("abcdefghijklmnopqrst"));
    // bufferLength() counts from the start of the buffer, including bytes already consumed. After
    // the first 20 bytes the length is 20 and the offset 20 - 3 = 17.
    Pump([&] { client.tick(); }, [&] { return client.bufferLength() == 20; });
    EXPECT_EQ(client.bufferOffset(), 17);
    server.sendAll(Bytes("ABCDEFGHIJKLMNOPQRST"));
    // The second batch raises the length to 40. handle() then sees 40 - 17 = 23 unread bytes and
    // takes 20, which puts the offset at 37. Moving the rest to the front leaves length 3 and
    // offset 0.
    Pump([&] { client.tick(); }, [&] { return client.bufferLength() != 20; });
    // 40 bytes passed the threshold of 32: the 3 left move to the front.
    EXPECT_EQ(client.bufferLength(), 3);
    EXPECT_EQ(client.bufferOffset(), 0);
    EXPECT_EQ(std::string(client.buffer(), client.buffer() + 3), "RST");
    EXPECT_TRUE(client.reasons.empty());
}

TEST(NetTCPClientTest, FullReceiveBufferDropsTheConnection) {
    RawServer server;
    TestClient client(32);
    // With nothing consumed the offset stays at 0, so compaction has no room to win back and the
    // buffer must fill up.
    client.consume = [](int) { return 0; };
    client.init("127.0.0.1", server.port());
    client.connect();
    Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return client.connected() && server.peer; });
    // 200 bytes are far more than the 64 the receive buffer holds, yet few enough for the kernel
    // to take them before the client reads.
    server.sendAll(std::vector<uint8_t>(200, 'z'));
    Pump([&] { client.tick(); }, [&] { return !client.reasons.empty(); });
    EXPECT_EQ(client.reasons, std::vector<std::string>{"recvBuffer is full"});
}

TEST(NetTCPClientTest, ManualDisconnectRaisesNoEvent) {
    RawServer server;
    TestClient client;
    client.init("127.0.0.1", server.port());
    client.connect();
    Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return client.connected(); });
    // A disconnect asked for by the caller closes the socket silently; the event is kept for drops
    // the caller did not cause.
    client.disconnect();
    EXPECT_FALSE(client.connected());
    EXPECT_FALSE(client.hasSocket());
    EXPECT_TRUE(client.reasons.empty());
    client.disconnect();
    // Once there is no socket, even the call that passes a reason and true records nothing, so
    // repeated disconnects are harmless.
    client.do_disconnect("again", true);
    EXPECT_TRUE(client.reasons.empty());
}

TEST(NetTCPClientTest, HeartbeatHookRunsAfterFiveIdleMinutes) {
    nettest::ClockScope time;
    RawServer server;
    TestClient client;
    client.init("127.0.0.1", server.port());
    client.connect();
    Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return client.connected(); });
    // Five minutes are 300000 ms and the limit is exclusive: the hook runs only after one more
    // millisecond.
    time.clock.advanceMs(300000);
    client.tick();
    EXPECT_EQ(client.heartbeats, 0);
    time.clock.advanceMs(1);
    client.tick();
    EXPECT_EQ(client.heartbeats, 1);
    // The send falls between two waits of 200000 ms. Counted from the heartbeat, 400000 ms pass
    // and the hook would be due; counted from the send it is 200000 ms, so the count stays at 1.
    time.clock.advanceMs(200000);
    ASSERT_TRUE(client.send(Bytes("x").data(), 1));  // a send counts as activity
    time.clock.advanceMs(200000);
    client.tick();
    EXPECT_EQ(client.heartbeats, 1);
    EXPECT_TRUE(client.connected());
}

// A connected socket whose next send and receive answers are set by the test.
class ScriptedSocket : public engine::net::Socket {
public:
    // Set by the test through a raw pointer once the client is connected, and returned unchanged
    // by every later send or receive.
    engine::net::SocketResult sendResult, receiveResult;
    // A default result counts as success, so the client is connected before its connect() returns.
    engine::net::SocketResult connect(const engine::net::Endpoint&) override { return {}; }
    bool pollError() override { return false; }
    bool pollWritable() override { return true; }
    // Always readable, so that a tick goes on to receive() and meets the scripted answer.
    bool pollReadable() override { return true; }
    engine::net::SocketResult send(const uint8_t*, size_t) override { return sendResult; }
    engine::net::SocketResult receive(uint8_t*, size_t) override { return receiveResult; }
    void close() override {}
};

TEST(NetTCPClientTest, SendAndReceiveFailuresGiveTheirReasons) {
    using engine::net::SocketResult;
    // The results are written as bytes, error code and text. The client sends five bytes, so {3,
    // 0, ""} is a partial send, which ends the connection just as a full send buffer does. For
    // other errors the socket's own text becomes the reason. On receive, kWouldBlock only means
    // that no data is waiting.
    struct Case {
        SocketResult send;
        SocketResult receive;
        const char* reason;  // nullptr: the connection stays up
    } cases[] = {
        {{3, 0, ""}, {}, "socket send buffer have not enough space"},
        {{0, engine::net::kWouldBlock, "operation would block"}, {}, "socket send buffer is full"},
        {{0, 32, "Broken pipe"}, {}, "Broken pipe"},
        {{5, 0, ""}, {0, 104, "Connection reset by peer"}, "Connection reset by peer"},
        {{5, 0, ""}, {0, engine::net::kWouldBlock, "operation would block"}, nullptr},
    };
    for (const auto& c : cases) {
        TestClient client;
        ScriptedSocket* socket = nullptr;
        // The factory runs inside connect(), so socket is null until then. The client owns the
        // object; the raw pointer is good only while the client keeps that socket, which is why
        // the results are set before the send that may drop it.
        client.setSocketFactory([&](auto&&...) {
            auto s = std::make_unique<ScriptedSocket>();
            socket = s.get();
            return s;
        });
        client.init("127.0.0.1", 7001);
        ASSERT_TRUE(client.connect());
        ASSERT_TRUE(client.connected());  // the scripted connect completes at once
        socket->sendResult = c.send;
        socket->receiveResult = c.receive;
        bool sent = client.send(Bytes("hello").data(), 5);
        // The first three cases already drop the connection in send(). The last two get past it
        // and need a tick to reach receive().
        if (client.connected()) client.tick();
        if (c.reason) {
            EXPECT_EQ(client.reasons, std::vector<std::string>{c.reason});
            EXPECT_FALSE(client.connected());
        } else {
            EXPECT_TRUE(sent);
            EXPECT_TRUE(client.reasons.empty());
            EXPECT_TRUE(client.connected());
        }
    }
}

TEST(NetTCPClientTest, OnceinitOnALiveConnectionLeavesItIdle) {
    TestClient client;
    client.setSocketFactory([](auto&&...) { return std::make_unique<ScriptedSocket>(); });
    client.init("127.0.0.1", 7001);
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(client.connected());
    // Setting the sizes again replaces the buffers, here with 2 * 2048 = 4096 bytes for receiving,
    // and gives up the live socket without raising the disconnect event.
    client.onceinit(2048, 65536);
    EXPECT_FALSE(client.connected());
    EXPECT_FALSE(client.hasSocket());
    EXPECT_EQ(client.recvbufSize(), 4096);
    EXPECT_FALSE(client.send(Bytes("x").data(), 1));
    EXPECT_TRUE(client.reasons.empty());
}

// ---- short client -------------------------------------------------------------------------------

class ShortClient : public NetShortTCPClient {
public:
    ShortClient(int cache) : NetShortTCPClient(cache) {
        onceinit(1024, 65536);
        // The return type is written out because the two branches return different unique_ptr
        // types. holdPending is read at each attempt, so a test can still set it after
        // construction.
        setSocketFactory(
            [this](const engine::net::Endpoint& ep, int s, int r,
                   engine::net::SocketResult* e) -> std::unique_ptr<engine::net::Socket> {
                ++attempts;
                if (holdPending) return std::make_unique<PendingSocket>();
                return engine::net::TcpSocket::open(ep.family, s, r, e);
            });
        connectEvent.subscribe([this](NetTCPClient*) { cacheAtConnect = cacheLength(); });
        disconnectEvent.subscribe(
            [this](NetTCPClient*, const std::string& why) { reasons.push_back(why); });
    }
    // Counts the sockets asked for, which shows whether a second send reuses the attempt already
    // under way.
    int attempts = 0;
    bool holdPending = false;
    // -1 means that no connect event has come yet, which keeps that apart from an empty cache of
    // 0.
    int cacheAtConnect = -1;
    std::vector<std::string> reasons;
};

TEST(NetShortTCPClientTest, CachedBytesGoOutFirstAndInOrder) {
    RawServer server;
    ShortClient client(64);
    client.init("127.0.0.1", server.port());
    EXPECT_TRUE(client.connect());
    EXPECT_FALSE(client.hasSocket());  // opens on the first send
    // The first send starts the attempt; both sends return true because their bytes were cached, 6
    // + 7 = 13, not because they have reached the server.
    ASSERT_TRUE(client.send(Bytes("first,").data(), 6));
    ASSERT_TRUE(client.send(Bytes("second,").data(), 7));
    EXPECT_EQ(client.attempts, 1);
    EXPECT_EQ(client.cacheLength(), 13);
    Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return client.connected(); });
    // The flush subscribed first, so later subscribers already see an empty cache.
    EXPECT_EQ(client.cacheAtConnect, 0);
    ASSERT_TRUE(client.send(Bytes("third").data(), 5));
    // All 6 + 7 + 5 = 18 bytes have left the client by now, so only the server needs stepping.
    Pump([&] { server.step(); }, [&] { return server.received.size() >= 18; });
    EXPECT_EQ(std::string(server.received.begin(), server.received.end()), "first,second,third");
}

TEST(NetShortTCPClientTest, FullCacheLogsAndDropsOnlyTheNewBytes) {
    engine::LogCapture log;
    ShortClient client(10);
    client.holdPending = true;
    client.init("127.0.0.1", 7001);
    ASSERT_TRUE(client.send(Bytes("12345678").data(), 8));
    // 8 + 3 = 11 exceeds the cache of 10, so the call is refused as a whole and no part of "abc"
    // is stored. The two bytes sent below fit exactly, 8 + 2 = 10, so a full cache is still
    // allowed.
    EXPECT_FALSE(client.send(Bytes("abc").data(), 3));
    EXPECT_TRUE(log.contains("send cache buffer have not enough space"));
    EXPECT_EQ(client.cacheLength(), 8);
    EXPECT_TRUE(client.send(Bytes("ab").data(), 2));
    EXPECT_EQ(client.cacheLength(), 10);
    EXPECT_EQ(client.attempts, 1);
}

TEST(NetShortTCPClientTest, DroppedAttemptEmptiesTheCache) {
    nettest::ClockScope time;
    ShortClient client(64);
    client.holdPending = true;
    client.init("127.0.0.1", 7001);
    client.send(Bytes("lost").data(), 4);
    // The cached bytes go with the failed attempt; otherwise they would be sent at the head of a
    // later connection.
    time.clock.advanceMs(10001);
    client.tick();
    EXPECT_EQ(client.reasons, std::vector<std::string>{"connect timeout"});
    EXPECT_EQ(client.cacheLength(), 0);

    ShortClient noHost(64);
    noHost.init("", 7001);
    // True although the bytes are lost: they were accepted into the cache, and the failed lookup
    // is reported only through the event, within the same call.
    EXPECT_TRUE(noHost.send(Bytes("lost").data(), 4));
    EXPECT_EQ(noHost.reasons, std::vector<std::string>{"resolve host meet error"});
    EXPECT_EQ(noHost.cacheLength(), 0);
}

}  // namespace

// ---- host lookup --------------------------------------------------------------------------------

namespace {

// The frame loop keeps running while a host name is being looked up; the connection opens on
// the tick after the answer, a lookup that finds nothing or takes too long is a drop.
TEST(NetTCPClientTest, HostLookupRunsBesideTheFrameLoop) {
    // Shared with the resolver thread, which may still be inside a call when the test ends.
    struct GateState {
        // Guards open, which the test thread writes and the resolver thread reads.
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<GateState>();
    // The resolver is set for the whole program, not for one client, so it has to be taken out
    // again at the end. Its copy of gate keeps the state alive for a call that outlasts the test.
    engine::net::HostLookup::setResolver([gate](const std::string& host, int port) {
        std::unique_lock<std::mutex> lock(gate->m);
        // The wait is limited to ten real seconds, untouched by the manual clock, so a resolver
        // thread cannot hang for good. The result is ignored: after the limit the lookup simply
        // goes on.
        gate->cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
        if (host != "game.test") return std::optional<engine::net::Endpoint>();
        return engine::net::resolveHost("127.0.0.1", port);
    });
    auto release = [gate] {
        std::lock_guard<std::mutex> lock(gate->m);
        gate->open = true;
        gate->cv.notify_all();
    };

    RawServer server;
    TestClient client;
    client.init("game.test", server.port());
    EXPECT_TRUE(client.connect());
    // The gate is closed, so the resolver is blocked during all 20 ticks. That they return at all
    // shows that the lookup does not run on this thread.
    for (int frame = 0; frame < 20; ++frame) client.tick();
    EXPECT_TRUE(client.resolving());
    EXPECT_FALSE(client.hasSocket());
    release();
    EXPECT_TRUE(Pump([&] { client.tick(); }, [&] { return client.connected(); }));
    EXPECT_TRUE(client.reasons.empty());

    TestClient unknown;
    unknown.init("nowhere.test", 7001);
    unknown.connect();  // the answer may already be in: then the drop is reported here
    EXPECT_TRUE(Pump([&] { unknown.tick(); }, [&] { return !unknown.reasons.empty(); }));
    EXPECT_EQ(unknown.reasons, std::vector<std::string>{"resolve host meet error"});

    {
        // Closes the gate again so that the next lookup hangs. The inner block frees the mutex
        // before release() locks it on this same thread, which would otherwise deadlock.
        std::lock_guard<std::mutex> lock(gate->m);
        gate->open = false;
    }
    // Installed only now, as the parts above ran on real time, but before slow.connect(), so that
    // the start of the lookup and the later tick are measured on the same clock.
    nettest::ClockScope time;
    TestClient slow;
    slow.init("game.test", server.port());
    slow.connect();
    time.clock.advanceMs(10001);
    slow.tick();
    EXPECT_EQ(slow.reasons, std::vector<std::string>{"resolve host timeout"});
    EXPECT_FALSE(slow.resolving());
    // Frees the blocked resolver thread instead of letting it sit out its wait; clearing the
    // resolver then keeps later tests from looking names up through this gate.
    release();
    engine::net::HostLookup::setResolver(nullptr);
}

}  // namespace
