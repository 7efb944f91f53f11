// What one client may take from catserver: request sizes and deadlines on the HTTP ports,
// connections and frame deadlines on the game ports, per-address rates. Each refused client is
// answered or dropped, counted under its limit, and a well-behaved client is still served.
//
// Sections: helpers, HTTP ports, game ports, full disk.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <atomic>
#include <future>
#include <thread>

#include "server/GameRules.h"
#include "server/Launch.h"
#include "server/Limits.h"
#include "server/Random.h"
#include "server/Store.h"
#include "src/net/JsonExt.h"
#include "tests/server/RawHttp.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

// ---- helpers ------------------------------------------------------------------------------------

int Dial(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void Put(int fd, const std::string& bytes) {
    (void)!send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// What the server sent until it closed, or until `ms` passed.
std::string Drain(int fd, int ms) {
    std::string got;
    char buf[4096];
    const int64_t end = SteadyMs() + ms;
    while (SteadyMs() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(end - SteadyMs())) <= 0) break;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// True when the server sent something or closed within `ms`.
bool ReadableWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// True when the server closed the connection within `ms` (after sending nothing).
bool ClosedWithin(int fd, int ms) {
    if (!ReadableWithin(fd, ms)) return false;
    char b;
    return recv(fd, &b, 1, MSG_DONTWAIT) <= 0;
}

// The listen backlog as the kernel reports it (the Send-Q column of ss), or -1.
int Backlog(int port) {
    const std::string cmd = "ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char state[32] = "";
    int recvQ = 0, sendQ = -1;
    if (std::fscanf(p, "%31s %d %d", state, &recvQ, &sendQ) != 3) sendQ = -1;
    pclose(p);
    return sendQ;
}

// ---- HTTP ports ---------------------------------------------------------------------------------

class HttpLimitsTest : public ServerFixture {
protected:
    void Configure(ServerConfig& c) override {
        c.httpWorkers = 2;
        c.httpRequestSeconds = 1;
        c.httpMaxHeaderBytes = 4096;
        c.httpMaxHeaders = 32;
        c.httpMaxBodyBytes = 1024;
    }
};

TEST_F(HttpLimitsTest, OversizedRequestsAreRefusedBeforeTheyAreRead) {
    struct Case {
        const char* what;
        std::string head;
        int status;
        Refusal counted;
    } cases[] = {
        {"a body of 1 GiB announced", "Content-Length: 1073741824\r\n", 413, Refusal::BodyTooLarge},
        {"a body of unknown length", "Transfer-Encoding: chunked\r\n", 411, Refusal::BodyTooLarge},
        {"one huge header field", "X-Pad: " + std::string(8000, 'a') + "\r\n", 431,
         Refusal::HeadTooLarge},
        {"more fields than allowed",
         [] {
             std::string h;
             for (int i = 0; i < 40; ++i) h += "X" + std::to_string(i) + ": 1\r\n";
             return h;
         }(),
         431, Refusal::TooManyHeaders},
    };
    for (const Case& c : cases) {
        const uint64_t before = RefusalCount(c.counted);
        Answer a = Raw(server->statPort(), "GET /stat?event=big HTTP/1.1", c.head);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(RefusalCount(c.counted), before + 1) << c.what;
    }
    // A body within the limit is read and the request answered.
    Answer small =
        Raw(server->statPort(), "GET /stat?event=small HTTP/1.1", "Content-Length: 5\r\n\r\nhello");
    EXPECT_EQ(small.status, 200);
    EXPECT_EQ(OpenSqliteStore(DbPath())->CountRows("stat"), 1);
}

TEST_F(HttpLimitsTest, SlowClientsCannotStarveTheOthersAndMeetTheirDeadline) {
    // More trickling clients than there could be worker threads on this machine.
    const int slow = static_cast<int>(std::thread::hardware_concurrency()) + 4;
    std::vector<int> fds;
    for (int i = 0; i < slow; ++i) {
        fds.push_back(Dial(server->statPort()));
        ASSERT_GE(fds.back(), 0);
        Put(fds.back(), "GET /stat?event=slow");
    }
    std::atomic<bool> done{false};
    auto good = std::async(std::launch::async, [&] {
        Answer a = Raw(server->statPort(), "GET /stat?event=good HTTP/1.1");
        done = true;
        return a;
    });
    // A byte each now and then, as long as the good request waits (at most 3 s).
    const uint64_t before = RefusalCount(Refusal::RequestTooSlow);
    for (int i = 0; i < 30 && !done; ++i) {
        for (int fd : fds) Put(fd, "x");
        usleep(100 * 1000);
    }
    Answer a = good.get();
    EXPECT_EQ(a.status, 200);
    // Trickling past the deadline ends with 408, whatever arrives meanwhile.
    for (int fd : fds) {
        for (int i = 0; i < 25 && !ReadableWithin(fd, 100); ++i) Put(fd, "x");
        EXPECT_NE(Drain(fd, 500).find(" 408 "), std::string::npos);
        close(fd);
    }
    EXPECT_EQ(RefusalCount(Refusal::RequestTooSlow), before + static_cast<uint64_t>(slow));
}

class StatLimitsTest : public ServerFixture {
protected:
    void Configure(ServerConfig& c) override { c.statEventsPerMinute = 3; }
};

TEST_F(StatLimitsTest, HeadStoresNothingNulIsRefusedAndOneAddressIsRateLimited) {
    const int port = server->statPort();
    EXPECT_EQ(Raw(port, "HEAD /stat?event=peek HTTP/1.1").status, 200);
    EXPECT_EQ(Raw(port, "GET /stat?event=a%00b HTTP/1.1").status, 400);
    EXPECT_EQ(Raw(port, "GET /stat?event=e&other=x%00 HTTP/1.1").status, 400);
    EXPECT_EQ(OpenSqliteStore(DbPath())->CountRows("stat"), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Raw(port, "GET /stat?event=e" + std::to_string(i) + " HTTP/1.1").status, 200);
    const uint64_t before = RefusalCount(Refusal::StatRate);
    EXPECT_EQ(Raw(port, "GET /stat?event=one-too-many HTTP/1.1").status, 429);
    EXPECT_EQ(RefusalCount(Refusal::StatRate), before + 1);
    EXPECT_EQ(OpenSqliteStore(DbPath())->CountRows("stat"), 3);
}

TEST_F(StatLimitsTest, EveryPortListensWithAFullBacklog) {
    // A burst of players connecting at once must not find the queue full (it was 5 on the
    // HTTP ports).
    if (Backlog(server->launchPort()) < 0) GTEST_SKIP() << "no ss(8) to read the backlog with";
    for (int port : {server->launchPort(), keys.port, server->statPort()})
        EXPECT_GE(Backlog(port), 1024) << "port " << port;
}

// ---- game ports ---------------------------------------------------------------------------------

class ConnectionLimitsTest : public ServerFixture {
protected:
    void Configure(ServerConfig& c) override {
        c.maxConnectionsPerAddress = 4;
        c.firstFrameSeconds = 1;
        c.frameSeconds = 1;
    }
};

TEST_F(ConnectionLimitsTest, OneAddressHoldsAFewSlotsAndSilentOrTricklingOnesAreDropped) {
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) held.push_back(Dial(keys.port));
    const uint64_t refusedBefore = RefusalCount(Refusal::AddressConnections);
    int over = Dial(server->launchPort());  // the launch and game ports share the cap
    EXPECT_TRUE(ClosedWithin(over, 1000));
    close(over);
    EXPECT_EQ(RefusalCount(Refusal::AddressConnections), refusedBefore + 1);

    // The held ones never send a frame: dropped after the first-frame deadline, which frees
    // their slots. One of them sends a frame's head and then a byte now and then.
    const uint64_t lateBefore = RefusalCount(Refusal::FirstFrameLate);
    close(held[3]);
    held.pop_back();
    usleep(50 * 1000);  // the server sees the close
    WireClient trickle;
    EXPECT_FALSE(EnterNew(trickle).empty());
    ASSERT_TRUE(trickle.SendRaw({0x90, 0x00}));  // a frame of 2048 bytes announced
    const uint64_t slowBefore = RefusalCount(Refusal::FrameTooSlow);
    bool dropped = false;
    for (int i = 0; i < 40 && !dropped; ++i) {
        trickle.SendRaw({0x01});
        dropped = trickle.WaitClosed(100);
    }
    EXPECT_TRUE(dropped);
    for (int fd : held) {
        EXPECT_TRUE(ClosedWithin(fd, 3000));
        close(fd);
    }
    EXPECT_GE(RefusalCount(Refusal::FirstFrameLate), lateBefore + 3);
    EXPECT_GE(RefusalCount(Refusal::FrameTooSlow), slowBefore + 1);

    WireClient player;
    EXPECT_FALSE(EnterNew(player).empty());
}

class RateLimitsTest : public ServerFixture {
protected:
    void Configure(ServerConfig& c) override {
        c.versionRepliesPerMinute = 3;
        c.newAccountsPerHour = 2;
    }
};

TEST_F(RateLimitsTest, VersionRepliesAndNewAccountsPerAddressAreLimited) {
    // The fixture took one version reply already.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(WireClient::Version("127.0.0.1", server->launchPort())) << i;
    const uint64_t before = RefusalCount(Refusal::VersionRate);
    EXPECT_FALSE(WireClient::Version("127.0.0.1", server->launchPort()));
    EXPECT_EQ(RefusalCount(Refusal::VersionRate), before + 1);
    // Keys handed out before still enter.
    WireClient a, b;
    const std::string first = EnterNew(a);
    EXPECT_FALSE(EnterNew(b).empty());
    WireClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", keys.port));
    c.UseKeys(keys);
    Tree refused = c.Call(*EnterRequest(""), ENTER_GAME);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Get("code")->toInt(), kCodeBadRequest);
    EXPECT_EQ(OpenSqliteStore(DbPath())->CountRows("accounts"), 2);
    // An existing account is not a new one: it still enters.
    WireClient again;
    EnterAs(again, first);
}

// ---- full disk ----------------------------------------------------------------------------------

// The database on a small tmpfs (needs root to mount; skipped otherwise), filled up while the
// server runs, then freed again.
class DiskFullTest : public ServerFixture {
protected:
    void SetUp() override {
        if (mount("tmpfs", dir.path.c_str(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
        ServerFixture::SetUp();
    }
    void TearDown() override {
        ServerFixture::TearDown();
        server.reset();
        if (mounted) umount2(dir.path.c_str(), MNT_DETACH);
    }
    // Writes a file until the disk holds no more.
    void Fill() {
        std::ofstream out(dir.path / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), block.size()) && out.flush()) {
        }
    }
    Tree Save(WireClient& c, const std::string& gold) {
        Tree msg = NewMessage(SAVEINFO);
        msg->Set("allInfo", SampleAllInfo(gold, {1}));
        return c.Call(*msg, SAVEINFO);
    }
    std::string StoredGold(const std::string& acc) {
        auto db = OpenSqliteStore(DbPath());
        auto rec = db->LoadRecord(*db->FindAccount(HashHex(acc)), RecordKind::AllInfo);
        return rec ? JsonExt::Parse(*rec)->Get("gold")->ToString() : "";
    }
    bool mounted = false;
};

TEST_F(DiskFullTest, WritesAreRefusedWithACodeReadsGoOnAndNothingIsLost) {
    WireClient a;
    const std::string acc = EnterNew(a);
    ASSERT_TRUE(Save(a, "100")->Get("SaveTime"));
    a.Close();

    Fill();
    const uint64_t before = RefusalCount(Refusal::DiskFull);
    // The account enters and gets its record back; the save is refused with a code and the
    // connection stays.
    WireClient b;
    std::vector<Tree> pushes;
    EnterAs(b, acc, &pushes, true);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]->Get("allInfo")->Get("gold")->ToString(), "100");
    Tree refused = Save(b, "200");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Get("code")->toInt(), kCodeRecordRefused);
    EXPECT_FALSE(refused->Contains("SaveTime"));
    Tree info = NewMessage(SIGNININFO);
    EXPECT_TRUE(b.Call(*info, SIGNININFO)) << "the connection was dropped";
    // A version reply still hands out keys; a new account cannot be made.
    EXPECT_TRUE(WireClient::Version("127.0.0.1", server->launchPort()));
    WireClient fresh;
    ASSERT_TRUE(fresh.Connect("127.0.0.1", keys.port));
    fresh.UseKeys(keys);
    Tree none = fresh.Call(*EnterRequest(""), ENTER_GAME);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Get("code")->toInt(), kCodeBadRequest);
    EXPECT_EQ(Raw(server->statPort(), "GET /stat?event=full HTTP/1.1").status, 503);
    EXPECT_GT(RefusalCount(Refusal::DiskFull), before);
    EXPECT_EQ(StoredGold(acc), "100");

    // Space again: the same connection saves, and the record is the new one.
    std::filesystem::remove(dir.path / "filler");
    Tree saved = Save(b, "300");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->Get("SaveTime"));
    EXPECT_EQ(StoredGold(acc), "300");
    WireClient c;
    EXPECT_FALSE(EnterNew(c).empty());
}

}  // namespace
}  // namespace catsrv::test
