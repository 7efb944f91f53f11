// Tests of src/net/NetJsonHandler.h through NetGameClient and NetLaunchClient: dispatch by
// "_id", failures on the way in and out, key handling across reconnects.
//
// Sections: dispatch, failures and drops, keys across reconnects, pooled nodes.
#include "src/net/NetJsonHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "src/net/NetGameClient.h"
#include "src/net/NetLaunchClient.h"
#include "tests/src/net/NetTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The numbers are the "_id" values on the wire. Tests write them as plain ints, so Msg(3) reaches
// the DROP handler and Msg(4) the THROW one.
enum class TEST_MSG_ID { ONE = 1, TWO = 2, DROP = 3, THROW = 4 };

JsonPtr Msg(int id, const std::string& text = "x") {
    JsonPtr m = JsonData::Create();
    m->Set("_id", id);
    m->Set("t", text);
    return m;
}

// Frames as the server end writes them, with the server's own codec.
struct ServerWriter {
    // The codec's keys move on with every body, so one writer stands for one connection: its
    // frames must be fed in the order they were made, starting with the first.
    NetJsonMsg codec{NetGameClient::maxsendsize, 8, NetSide::Server};
    // The body is encoded first because the head carries its size. Both pointers lead into storage
    // the codec keeps, so the bytes are copied out before the next frame is made.
    Bytes frame(JsonPtr msg) {
        int bodysize = 0;
        uint8_t* body = codec.EncodeBody(msg.get(), bodysize);
        int headsize = 0;
        uint8_t* head = codec.EncodeHead(bodysize, headsize);
        Bytes f(head, head + headsize);
        f.insert(f.end(), body, body + bodysize);
        return f;
    }
};

// A game client on one end of a real loopback connection.
struct Connected {
    // The subscribers and handlers capture this object's address, so it has to stay where it was
    // built for as long as the client can call them.
    NetGameClient client;
    std::unique_ptr<engine::net::TcpSocket> peer;
    std::vector<std::string> log;  // events and handler calls in order
    std::vector<std::string> reasons;

    Connected() {
        auto [a, b] = nettest::SocketPair();
        peer = std::move(b);
        client.msgEvent.subscribe([this](NetTCPClient*, JsonData* m) {
            log.push_back("event " + (*m)["_id"].ToString());
        });
        client.disconnectEvent.subscribe(
            [this](NetTCPClient*, const std::string& why) { reasons.push_back(why); });
        client.registerDelegate(TEST_MSG_ID::ONE, [this](JsonData* m) {
            log.push_back("one " + (*m)["t"].ToString());
        });
        client.registerDelegate(TEST_MSG_ID::TWO, [this](JsonData* m) {
            log.push_back("two " + (*m)["t"].ToString());
        });
        // Drops the connection from inside a handler, while handle() is still on the stack and may
        // have further frames in its buffer.
        client.registerDelegate(TEST_MSG_ID::DROP, [this](JsonData*) {
            log.push_back("drop");
            client.disconnect();
        });
        // Logs before the read that fails, so a test can tell a handler that was entered and threw
        // from one that was not called.
        client.registerDelegate(TEST_MSG_ID::THROW, [this](JsonData* m) {
            log.push_back("throw");
            (*m)["missing"].toInt();
        });
        client.accept(std::move(a));
    }
    // Passes the bytes straight to handle(), without the socket. The result is a position in the
    // buffer, just past the last complete frame, or -1 once the connection was dropped.
    int feed(Bytes& bytes) {
        return client.handle(bytes.data(), 0, static_cast<int>(bytes.size()));
    }
};

// Callers build the parts inside a braced list, which C++ evaluates from left to right. The
// writer's keys therefore advance in the same order as the frames lie in the buffer.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- dispatch -----------------------------------------------------------------------------------

TEST(NetJsonHandlerTest, TwoFramesInOneReceiveAreDispatchedInOrder) {
    Connected c;
    ServerWriter w;
    Bytes bytes = Join({w.frame(Msg(1, "a")), w.frame(Msg(2, "b"))});
    EXPECT_EQ(c.feed(bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(c.log, (std::vector<std::string>{"event 1", "one a", "event 2", "two b"}));
}

TEST(NetJsonHandlerTest, PartialFrameIsKeptForTheNextReceive) {
    Connected c;
    ServerWriter w;
    Bytes bytes = Join({w.frame(Msg(1, "a")), w.frame(Msg(2, std::string(200, 'b')))});
    // The second body holds 200 letters, so cutting 50 bytes lands inside it. Its head is complete
    // in the first part, and the codec has to remember it until the rest comes.
    Bytes first(bytes.begin(), bytes.end() - 50);
    int at = c.feed(first);
    EXPECT_EQ(c.log.size(), 2u);
    EXPECT_LT(at, static_cast<int>(first.size()));
    // The rest arrives: the same unconsumed bytes at the same place, plus the tail.
    EXPECT_EQ(c.client.handle(bytes.data(), at, static_cast<int>(bytes.size()) - at),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(c.log.back(), "two " + std::string(200, 'b'));
}

// The first frame must be decoded even though nobody handles it. If it were passed over undecoded,
// the client's keys would lag one step behind the writer's and "after" would not be readable. The
// expected log also shows that msgEvent is not raised for an id without a handler.
TEST(NetJsonHandlerTest, UnhandledIdStillAdvancesTheKeys) {
    engine::LogCapture log;
    Connected c;
    ServerWriter w;
    Bytes bytes = Join({w.frame(Msg(99)), w.frame(Msg(1, "after"))});
    c.feed(bytes);
    EXPECT_TRUE(log.contains("no handler for json msg,msg_id is :99"));
    EXPECT_EQ(c.log, (std::vector<std::string>{"event 1", "one after"}));
}

// ---- failures and drops -------------------------------------------------------------------------

TEST(NetJsonHandlerTest, HandlerFailuresAndMissingIdsAreLoggedAndSkipped) {
    engine::LogCapture log;
    Connected c;
    ServerWriter w;
    JsonPtr noId = JsonData::Create();
    noId->Set("t", "no id");
    JsonPtr textId = JsonData::Create();
    // An "_id" that is present but is no number takes the same path as a missing one.
    textId->Set("_id", "abc");
    Bytes bytes = Join({w.frame(Msg(4)), w.frame(std::move(noId)), w.frame(std::move(textId)),
                        w.frame(Msg(1, "ok"))});
    EXPECT_EQ(c.feed(bytes), static_cast<int>(bytes.size()));
    // The event for id 4 comes before its handler throws. The two messages without a usable id
    // reach neither the event nor a handler, and the frame after them is still dispatched.
    EXPECT_EQ(c.log, (std::vector<std::string>{"event 4", "throw", "event 1", "one ok"}));
    // One exception each for the throwing handler, the missing id and the text id.
    EXPECT_GE(log.count(engine::LogKind::Exception), 3u);
    EXPECT_TRUE(c.client.connected());
}

TEST(NetJsonHandlerTest, HandlerThatDropsTheConnectionStopsTheLoop) {
    Connected c;
    ServerWriter w;
    Bytes bytes = Join({w.frame(Msg(3)), w.frame(Msg(1, "never"))});
    // -1 rather than a position: after a drop, the rest of the buffer belongs to a connection that
    // no longer exists.
    EXPECT_EQ(c.feed(bytes), -1);
    EXPECT_EQ(c.log, (std::vector<std::string>{"event 3", "drop"}));
    EXPECT_TRUE(c.reasons.empty());  // a manual disconnect
}

// A socket whose connect completes at once and that takes every byte.
class InstantSocket : public engine::net::Socket {
public:
    engine::net::SocketResult connect(const engine::net::Endpoint&) override { return {}; }
    bool pollError() override { return false; }
    bool pollWritable() override { return true; }
    bool pollReadable() override { return false; }
    // Reports the full size as sent, so no remainder is left for a later tick.
    engine::net::SocketResult send(const uint8_t*, size_t size) override {
        return {static_cast<long>(size), 0, ""};
    }
    engine::net::SocketResult receive(uint8_t*, size_t) override { return {}; }
    void close() override {}
};

// When the handler returns, the client is connected again, only to a different stream. Checking
// connected() alone would not show that the buffer is stale, so the loop has to notice that the
// connection it started with has ended.
TEST(NetJsonHandlerTest, HandlerThatReconnectsAtOnceStillEndsTheOldStream) {
    Connected c;
    // The accepted socket stays in use; the factory serves the next connection. No real dialling
    // takes place, so nothing has to listen on the port given to init().
    c.client.setSocketFactory([](auto&&...) { return std::make_unique<InstantSocket>(); });
    c.client.init("127.0.0.1", 7001);
    c.client.registerDelegate(5, [&](JsonData*) {
        c.log.push_back("redial");
        c.client.disconnect();
        JsonPtr hello = Msg(1, "hello");
        c.client.sendmsg(hello.get());  // the short client opens the next connection right here
    });
    ServerWriter w;
    Bytes bytes = Join({w.frame(Msg(5)), w.frame(Msg(1, "old stream"))});
    EXPECT_EQ(c.feed(bytes), -1);
    EXPECT_EQ(c.log, (std::vector<std::string>{"event 5", "redial"}));
    // The frame of the old stream was not read with the new connection's keys.
    EXPECT_TRUE(c.reasons.empty());
    EXPECT_TRUE(c.client.connected());
}

TEST(NetJsonHandlerTest, MalformedFramesDropTheConnectionWithTheReason) {
    ServerWriter w;
    Bytes corrupt = w.frame(Msg(1));
    corrupt[1] ^= 0x55;  // the body's head byte
    // The second head announces 0x20 * 16384 + 0 * 128 + 1 = 524289 bytes, one above the limit of
    // 524288. In the third, all ten bytes have the top bit set, so the head does not end within
    // the length allowed.
    struct Case {
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {corrupt, "handle msg meet exception : invalid bson head"},
        {{0xA0, 0x80, 0x01}, "handle msg meet exception : msg body size more than max when decode"},
        {Bytes(10, 0x80), "handle msg meet exception : msg head size more than max when decode"},
    };
    for (auto& cs : cases) {
        // A new client for each case, since the one before has lost its connection. Its keys are
        // also at their start, which matches the corrupt frame, the first one its writer made.
        Connected c;
        EXPECT_EQ(c.feed(cs.bytes), -1);
        EXPECT_EQ(c.reasons, std::vector<std::string>{cs.reason});
        EXPECT_FALSE(c.client.connected());
        EXPECT_TRUE(c.log.empty());
    }
}

TEST(NetJsonHandlerTest, LargeAnnouncedBodyWaitsInTheFixedBufferUntilItIsFull) {
    nettest::RawServer server;
    NetLaunchClient launch;
    std::vector<std::string> reasons;
    launch.disconnectEvent.subscribe(
        [&](NetTCPClient*, const std::string& why) { reasons.push_back(why); });
    launch.init("127.0.0.1", server.port());
    JsonPtr hello = Msg(1);
    launch.sendmsg(hello.get());
    nettest::Pump(
        [&] {
            launch.tick();
            server.step();
        },
        [&] { return launch.connected(); });
    // A head announcing 500 KB: the launch connection has 20 KB to hold it, and no more.
    Bytes head = {0x9E, 0xC2, 0x20};
    // The head decodes as 0x1E * 16384 + 0x42 * 128 + 0x20 = 500000. That is within the body
    // limit, so the decoder accepts it and waits for the body.
    server.sendAll(head);
    server.sendAll(Bytes(15000, 0x33));
    // 3 bytes of head and 15000 of body fit into 20480, so the client just waits. The announced
    // size does not make the buffer grow.
    nettest::Pump([&] { launch.tick(); }, [&] { return launch.bufferLength() == 15003; }, 300);
    EXPECT_TRUE(reasons.empty());
    EXPECT_EQ(launch.recvbufSize(), 20480);
    // 25003 bytes in total exceed the buffer while the frame is still incomplete. No later receive
    // could finish it, so the connection is dropped.
    server.sendAll(Bytes(10000, 0x33));
    nettest::Pump([&] { launch.tick(); }, [&] { return !reasons.empty(); });
    EXPECT_EQ(reasons, std::vector<std::string>{"recvBuffer is full"});
}

// One handler per id: a second registration throws instead of quietly taking the place of the
// first.
TEST(NetJsonHandlerTest, SecondHandlerForAnIdIsRefused) {
    NetLaunchClient launch;
    launch.registerDelegate(7, [](JsonData*) {});
    EXPECT_THROW(launch.registerDelegate(7, [](JsonData*) {}), std::logic_error);
}

TEST(NetJsonHandlerTest, SendFailureDropsTheConnection) {
    Connected c;
    JsonPtr bad = Msg(1);
    // A double could hold this power of two exactly, but the encoder goes by range and refuses it.
    // The failure shows up twice: sendmsg() returns false and the disconnect event gives the
    // reason.
    bad->Set("n", JsonData::Create(int64_t{1} << 60));
    EXPECT_FALSE(c.client.sendmsg(bad.get()));
    EXPECT_EQ(c.reasons, std::vector<std::string>{
                             "send msg meet exception : bson object number is exceed double "
                             "safe value"});
    Connected big;
    // The text alone is as long as the whole send buffer, so the message cannot fit once the other
    // fields are added.
    JsonPtr huge = Msg(1, std::string(NetGameClient::maxsendsize, 'x'));
    EXPECT_FALSE(big.client.sendmsg(huge.get()));
    EXPECT_EQ(big.reasons,
              std::vector<std::string>{
                  "send msg meet exception : bson buffer is too small when serialize"});
}

// ---- keys across reconnects ---------------------------------------------------------------------

// Reads frames written by the client, with a server codec.
std::vector<JsonPtr> ReadFrames(NetJsonMsg& server, Bytes& bytes) {
    std::vector<JsonPtr> out;
    int at = 0;
    // Each pass starts where the last frame ended, and a null result ends the loop. An incomplete
    // frame at the end is left out without an error, so callers check how many came back. The
    // codec must hold the keys that applied to the first frame.
    for (;;) {
        int size = 0;
        JsonPtr m = server.Decode(bytes.data(), at, static_cast<int>(bytes.size()) - at, size);
        if (!m) break;
        out.push_back(std::move(m));
        at += size;
    }
    return out;
}

TEST(NetJsonHandlerTest, EveryDisconnectRestoresTheBuiltInKeys) {
    nettest::RawServer server;
    NetGameClient client;
    client.init("127.0.0.1", server.port());
    std::array<uint8_t, 16> earr{}, darr{};
    for (int i = 0; i < 16; ++i) earr[i] = static_cast<uint8_t>(200 + i), darr[i] = 9;
    client.change_earr(earr);
    client.change_darr(darr);
    JsonPtr m = Msg(1, "game keys");
    client.sendmsg(m.get());
    nettest::Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return server.received.size() > 0; });
    NetJsonMsg withGameKeys(4096, 8, NetSide::Server);
    // What the client encodes with is what the server end decodes with, so earr goes in as the
    // decode keys here.
    withGameKeys.change_darr(earr.data(), 16);
    auto got = ReadFrames(withGameKeys, server.received);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ((*got[0])["t"].ToString(), "game keys");

    // Reconnect: the first frame uses the built-in keys again.
    client.do_disconnect("test", true);
    // Letting go of the old peer and its bytes makes sure that what is read next comes from the
    // second connection.
    server.peer.reset();
    server.received.clear();
    m = Msg(1, "built-in");
    client.sendmsg(m.get());
    nettest::Pump(
        [&] {
            client.tick();
            server.step();
        },
        [&] { return server.received.size() > 0; });
    // No keys are set on this codec, so it can read the frame only if the client went back to the
    // built-in ones.
    NetJsonMsg fresh(4096, 8, NetSide::Server);
    got = ReadFrames(fresh, server.received);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ((*got[0])["t"].ToString(), "built-in");
}

// An attempt that stays pending until the test lets it through; keeps what is sent.
class GateSocket : public engine::net::Socket {
public:
    bool open = false;
    Bytes sent;
    engine::net::SocketResult connect(const engine::net::Endpoint&) override {
        return {0, engine::net::kInProgress, "operation in progress"};
    }
    bool pollError() override { return false; }
    bool pollWritable() override { return open; }
    bool pollReadable() override { return false; }
    engine::net::SocketResult send(const uint8_t* data, size_t size) override {
        sent.insert(sent.end(), data, data + size);
        return {static_cast<long>(size), 0, ""};
    }
    engine::net::SocketResult receive(uint8_t*, size_t) override { return {}; }
    void close() override {}
};

// A refused frame never reaches the server, so it must not move the encode keys either. If it did,
// "short" would be scrambled one step ahead of what the server expects after "second", and the
// last check would fail.
TEST(NetJsonHandlerTest, FrameTurnedAwayByAFullCacheDoesNotShiftTheKeys) {
    engine::LogCapture log;
    NetLaunchClient launch;
    GateSocket* gate = nullptr;
    launch.setSocketFactory([&](auto&&...) {
        auto s = std::make_unique<GateSocket>();
        // The client owns the socket. This plain pointer lets the test open the gate and read the
        // sent bytes, and is valid only while the client keeps that socket.
        gate = s.get();
        return s;
    });
    launch.init("127.0.0.1", 7001);
    // 262144 bytes of cache: two of these fit, the third does not, the short one does.
    const std::string big(100000, 'b');
    bool sent[4];
    const char* texts[4] = {"first", "second", "third", "short"};
    for (int i = 0; i < 4; ++i) {
        JsonPtr m = Msg(1, i == 3 ? texts[i] : texts[i] + big);
        sent[i] = launch.sendmsg(m.get());
    }
    EXPECT_TRUE(sent[0] && sent[1] && sent[3]);
    EXPECT_FALSE(sent[2]);
    EXPECT_TRUE(log.contains("send cache buffer have not enough space"));
    ASSERT_NE(gate, nullptr);
    gate->open = true;
    // This one tick both completes the connection and sends the whole cache; the three frames are
    // read back with no further tick.
    launch.tick();
    ASSERT_TRUE(launch.connected());
    NetJsonMsg server(NetLaunchClient::maxsendsize, 8, NetSide::Server);
    auto got = ReadFrames(server, gate->sent);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ((*got[0])["t"].ToString(), "first" + big);
    EXPECT_EQ((*got[1])["t"].ToString(), "second" + big);
    EXPECT_EQ((*got[2])["t"].ToString(), "short");
}

// ---- pooled nodes -------------------------------------------------------------------------------

TEST(NetJsonHandlerTest, SteadyTrafficMakesNoNewNodes) {
    // All nodes of a round go back to the pool when its trees are destroyed, so later rounds of
    // the same shape can be served from those of the first.
    NetJsonMsg client(NetGameClient::maxsendsize, 8);
    NetJsonMsg server(NetGameClient::maxsendsize, 8, NetSide::Server);
    auto& pool = JsonData::pool();
    Bytes wire;
    size_t madeAfterFirst = 0;
    for (int i = 0; i < 10000; ++i) {
        JsonPtr m = Msg(1, "save");
        JsonPtr info = JsonData::Create();
        for (int c = 0; c < 5; ++c) {
            JsonPtr cat = JsonData::Create();
            cat->Set("Guid", std::to_string(1000 + c));
            cat->Set("Index", c);
            info->Add(std::move(cat));
        }
        m->Set("cats", std::move(info));
        int bodysize = 0, headsize = 0;
        uint8_t* body = client.EncodeBody(m.get(), bodysize);
        uint8_t* head = client.EncodeHead(bodysize, headsize);
        wire.assign(head, head + headsize);
        wire.insert(wire.end(), body, body + bodysize);
        int size = 0;
        JsonPtr got = server.Decode(wire.data(), 0, static_cast<int>(wire.size()), size);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ((*got)["cats"].Count(), 5);
        // Taken while the sent tree and the decoded one are both alive, so the count covers the
        // most nodes a round holds at once.
        if (i == 0) madeAfterFirst = pool.madeCount();
    }
    EXPECT_EQ(pool.madeCount(), madeAfterFirst);
}

}  // namespace
