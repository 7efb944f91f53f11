// A server end built on the same classes and a client exchange a thousand random trees each
// way over loopback, scrambled with game keys; every tree must arrive equal.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

#include "src/net/NetGameClient.h"
#include "tests/src/net/NetTestSupport.h"

namespace {

// Trees per direction. Each one is also echoed, so a full run puts 2000 frames through the encoder
// of each end: 1000 of its own and 1000 echoes.
constexpr int kMessages = 1000;

// Builds random message trees from one seeded generator. The order of draws decides the content,
// so adding or moving a pick() call changes the trees that follow. value() and object() call each
// other, and the depth they pass along ends the recursion.
class TreeMaker {
public:
    explicit TreeMaker(uint32_t seed) : rng_(seed) {}

    JsonPtr message(int id) {
        JsonPtr m = object(0);
        m->Set("_id", id);  // a random key may have come out as "_id" too
        return m;
    }

private:
    // Gives 0 to n - 1. n must be at least 1, because the distribution needs a lower bound that is
    // not above the upper one.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // maxLen counts pieces, not bytes: with three-byte pieces, 400 of them can reach 1200 bytes.
    // The multi-byte characters are whole pieces, so any mix stays valid UTF-8.
    std::string text(int maxLen) {
        static const char* const pieces[] = {
            "a", "Z", "7", " ", "\"", "\\", "\n", "\xC3\xA9", "\xE7\x8C\xAB", "\x01", "_id"};
        std::string s;
        int n = pick(maxLen + 1);
        for (int i = 0; i < n; ++i) s += pieces[pick(11)];
        return s;
    }

    JsonPtr scalar() {
        switch (pick(8)) {
            case 0:
                return JsonData::Create(static_cast<int32_t>(rng_()));
            case 1:
                return JsonData::Create(int32_t{pick(600) - 300});
            case 2: {
                // Stays inside the encoder's number limits. A 64-bit value beyond them makes
                // sendmsg() fail and drop the connection, which would end the run.
                int64_t v = std::uniform_int_distribution<int64_t>(BsonMsg::double_safe_min,
                                                                   BsonMsg::double_safe_max)(rng_);
                return JsonData::Create(v);
            }
            case 3:
                // Steps of 1/8 from -100 to 149.875. These are exact in binary, and some are
                // whole: a draw of 808 gives 1.0.
                return JsonData::Create(pick(2000) / 8.0 - 100);
            case 4:
                return JsonData::Create(std::uniform_real_distribution<double>(-1e9, 1e9)(rng_));
            case 5:
                return JsonData::Create(text(pick(10) == 0 ? 400 : 12));
            case 6:
                return JsonData::Create(int64_t{pick(70000)});
            default:
                return JsonData::Create(std::string_view());
        }
    }

    // Four draws in six give a scalar, one an object, one an array. At depth 4 it is a scalar
    // regardless, so a tree has at most the root and four levels of containers below it.
    JsonPtr value(int depth) {
        int kind = depth >= 4 ? 0 : pick(6);
        if (kind == 4) return object(depth + 1);
        if (kind == 5) {
            JsonPtr a = JsonData::Create();
            a->setType(JsonType::Array);
            for (int i = pick(6); i > 0; --i) a->Add(value(depth + 1));
            return a;
        }
        return scalar();
    }

    JsonPtr object(int depth) {
        JsonPtr o = JsonData::Create();
        o->setType(JsonType::Object);
        static const char* const keys[] = {"gid", "name", "Level", "CatId", "Index", "gold", ""};
        for (int i = pick(8); i > 0; --i) {
            std::string key = pick(3) ? keys[pick(7)] : text(8);
            o->Set(key, value(depth));
        }
        return o;
    }

    std::mt19937_64 rng_;
};

TEST(NetEchoTest, ThousandRandomTreesEachWayArriveEqual) {
    auto listener = engine::net::TcpListener::listen("127.0.0.1", 0);
    ASSERT_TRUE(listener);
    std::array<uint8_t, 16> up{}, down{};
    for (int i = 0; i < 16; ++i)
        up[i] = static_cast<uint8_t>(i * 31 + 7), down[i] = static_cast<uint8_t>(250 - i);

    NetGameClient client;
    NetGameClient server(NetSide::Server);
    // The client scrambles with "up" and unscrambles with "down". The server gets the mirror image
    // right after accept(), before the tick that could read its first frame.
    client.change_earr(up);
    client.change_darr(down);
    std::vector<std::string> drops;
    for (NetGameClient* c : {&client, &server})
        c->disconnectEvent.subscribe(
            [&](NetTCPClient*, const std::string& why) { drops.push_back(why); });

    TreeMaker clientTrees(1), serverTrees(2);
    std::deque<JsonPtr> clientSent, serverSent;
    int clientEchoed = 0, serverEchoed = 0, mismatches = 0;

    // id 1: client's trees, echoed by the server; id 2: server's trees, echoed by the client.
    server.registerDelegate(1, [&](JsonData* m) { server.sendmsg(m); });
    client.registerDelegate(2, [&](JsonData* m) { client.sendmsg(m); });
    // Echoes return in sending order, so the oldest unanswered tree is the one to compare. Popping
    // it also opens a place in the window for the next send.
    client.registerDelegate(1, [&](JsonData* m) {
        if (!JsonData::deepEquals(m, clientSent.front().get())) ++mismatches;
        clientSent.pop_front();
        ++clientEchoed;
    });
    server.registerDelegate(2, [&](JsonData* m) {
        if (!JsonData::deepEquals(m, serverSent.front().get())) ++mismatches;
        serverSent.pop_front();
        ++serverEchoed;
    });

    client.init("127.0.0.1", listener->port());
    int clientNext = 0, serverNext = 0;
    // One round for both ends on a single thread. The client's first sends happen before the
    // server has accepted, so sendmsg() has to take messages while the connection is still being
    // made.
    auto step = [&] {
        if (!server.connected()) {
            if (auto s = listener->accept()) {
                server.accept(std::move(s));
                server.change_earr(down);
                server.change_darr(up);
            }
        }
        // A window of messages in flight each way.
        while (clientNext < kMessages && clientSent.size() < 16) {
            clientSent.push_back(clientTrees.message(1));
            ASSERT_TRUE(client.sendmsg(clientSent.back().get()));
            ++clientNext;
        }
        while (server.connected() && serverNext < kMessages && serverSent.size() < 16) {
            serverSent.push_back(serverTrees.message(2));
            ASSERT_TRUE(server.sendmsg(serverSent.back().get()));
            ++serverNext;
        }
        client.tick();
        server.tick();
    };
    bool done = nettest::Pump(
        step,
        [&] { return (clientEchoed == kMessages && serverEchoed == kMessages) || !drops.empty(); },
        20000);
    EXPECT_TRUE(done);
    // The streamed text is evaluated on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(drops.empty()) << drops.front();
    EXPECT_EQ(clientEchoed, kMessages);
    EXPECT_EQ(serverEchoed, kMessages);
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
