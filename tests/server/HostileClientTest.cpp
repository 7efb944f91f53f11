// Hostile and broken clients against a real catserver process on loopback. Each attack must
// cost the attacker its connection with a logged reason; afterwards the server still runs,
// still serves a well-behaved player and that player's data is unchanged.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/GameRules.h"
#include "server/Launch.h"
#include "server/WireClient.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

class HostileClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TempDir();
        std::string cfg = (s_dir->path / "c.json").string();
        // Port 0 lets the system pick free ports, so the real numbers are known only once the port
        // file below has been read.
        std::ofstream(cfg) << R"({"launch_port": 0, "game_port": 0, "stat_port": 0, "threads": 2})";
        s_ports = (s_dir->path / "ports").string();
        s_log = (s_dir->path / "log").string();
        s_pid = fork();
        if (s_pid == 0) {
            // The server's stderr becomes the log. It is truncated once here, so ReadLog returns
            // what the process has written since the suite started.
            freopen(s_log.c_str(), "w", stderr);
            freopen("/dev/null", "w", stdout);
            execl(CATSERVER_PATH, "catserver", "--config", cfg.c_str(), "--data-dir",
                  s_dir->path.c_str(), "--port-file", s_ports.c_str(), nullptr);
            // Reached only when execl fails. _exit ends the child without running the exit
            // handlers or flushing the stdio buffers it inherited from the test process.
            _exit(127);
        }
        // Waits at most 200 x 25 ms = 5 s for the port file to appear.
        for (int i = 0; i < 200 && !std::filesystem::exists(s_ports); ++i) usleep(25000);
        std::ifstream in(s_ports);
        nlohmann::json ports = nlohmann::json::parse(in, nullptr, false);
        // With exceptions off, a missing or unparsable file gives a discarded value. s_game then
        // stays 0, and the first ASSERT in SetUp fails with the log attached.
        if (ports.is_discarded()) return;
        s_launch = ports["launch"].get<int>();
        s_game = ports["game"].get<int>();
    }
    static void TearDownTestSuite() {
        // A failed fork leaves -1 here, and kill(-1, ...) would signal every process this user may
        // signal. The child is reaped before its data directory is deleted.
        if (s_pid > 0) {
            kill(s_pid, SIGTERM);
            int status = 0;
            waitpid(s_pid, &status, 0);
        }
        delete s_dir;
    }

    void SetUp() override {
        ASSERT_GT(s_game, 0) << "catserver did not start; log: " << ReadLog();
        auto k = WireClient::Version("127.0.0.1", s_launch);
        ASSERT_TRUE(k);
        keys = *k;
        // s_player is static, so this block is skipped once an account name is held. The gold
        // "4242", the three cats and the single mail are the values CheckPlayer compares against.
        if (s_player.empty()) {
            // The well-behaved player: a saved record and an unread mail with gold.
            WireClient c;
            ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
            c.UseKeys(keys);
            Tree r = c.Call(*EnterRequest(""), ENTER_GAME);
            ASSERT_TRUE(r);
            s_player = r->Get("acc")->ToString();
            Tree save = NewMessage(SAVEINFO);
            save->Set("allInfo", SampleAllInfo("4242", {1, 2, 3}));
            ASSERT_TRUE(c.Call(*save, SAVEINFO));
            c.Close();
            std::string cmd = std::string(CATSERVER_PATH) + " mail send --to " + s_player +
                              " --title Gift --text Hello --gold 10 --data-dir " +
                              s_dir->path.string() + " >/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
    }

    static std::string ReadLog() {
        std::ifstream in(s_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // The search resumes one character after the start of the last match, so this counts
        // occurrences, overlapping ones included, and not lines.
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }

    // EXPECT is used because the ASSERT macros return without a value and would not compile in a
    // function that returns a reference. An empty acc enters as a new account, which keeps a
    // misbehaving client away from the player's data.
    WireClient& Entered(WireClient& c, const std::string& acc = "") {
        EXPECT_TRUE(c.Connect("127.0.0.1", s_game));
        c.UseKeys(keys);
        Tree r = c.Call(*EnterRequest(acc), ENTER_GAME);
        EXPECT_TRUE(r);
        return c;
    }

    // The attack must end in a dropped connection with `reason` in the log; then the player
    // is served as before.
    void Expect(const std::string& reason, const std::function<void(WireClient&)>& attack,
                bool onLaunch = false) {
        // Counted before the lambda runs because the log keeps growing and a reason can recur. Two
        // cases in a row expect "allInfo" to be refused in the same words, and the second passes
        // only if it adds a match of its own.
        size_t before = Count(ReadLog(), reason);
        WireClient c;
        if (onLaunch) {
            ASSERT_TRUE(c.Connect("127.0.0.1", s_launch));
        }
        attack(c);
        EXPECT_TRUE(c.WaitClosed(3000)) << "the connection stayed open";
        // The close may be seen before the log line can be read, so this polls for up to 40 x 25
        // ms = 1 s more.
        for (int i = 0; i < 40 && Count(ReadLog(), reason) == before; ++i) usleep(25000);
        EXPECT_GT(Count(ReadLog(), reason), before) << "no log line with: " << reason;
        ASSERT_EQ(kill(s_pid, 0), 0) << "catserver is gone";
        CheckPlayer();
    }

    void CheckPlayer() {
        WireClient c;
        ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
        c.UseKeys(keys);
        std::vector<Tree> pushes;
        Tree r = c.Call(*EnterRequest(s_player, true), ENTER_GAME, &pushes);
        ASSERT_TRUE(r) << "the player is not served";
        EXPECT_EQ(r->Get("isnew")->toInt(), 0);
        ASSERT_EQ(pushes.size(), 2u);  // the record, then the mail that waits
        EXPECT_TRUE(pushes[1]->Contains("mailList"));
        JsonData& rec = *pushes[0]->Get("allInfo");
        EXPECT_EQ(rec.Get("gold")->ToString(), "4242");
        EXPECT_EQ(rec.Get("CatAllDataList")->Count(), 3);
        std::vector<Tree> mail;
        ASSERT_TRUE(c.Call(*NewMessage(MAILCHECK), MAILCHECK, &mail));
        ASSERT_EQ(mail.size(), 1u);
        ASSERT_EQ(mail[0]->Get("mailList")->Count(), 1);
        EXPECT_EQ(mail[0]->Get("mailList")->At(0)->Get("state")->toInt(), 0);
        s_mailId = mail[0]->Get("mailList")->At(0)->Get("mailId")->toLong();
    }

    VersionKeys keys;
    static inline TempDir* s_dir = nullptr;
    static inline pid_t s_pid = -1;
    static inline int s_launch = 0, s_game = 0;
    static inline std::string s_ports, s_log, s_player;
    static inline int64_t s_mailId = 0;
};

TEST_F(HostileClientTest, BrokenFrames) {
    Expect("first frame", [&](WireClient& c) {
        ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
        std::vector<uint8_t> junk(3000);
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 11);
        // 0x20 is 32 with the top bit clear, so the head is one byte long. The body takes the next
        // 32 bytes, and 3000 - 1 - 32 = 2967 bytes of junk trail behind it.
        junk[0] = 0x20;  // a head for a 32-byte body of junk
        c.SendRaw(junk);
    });
    Expect("msg head size more than max", [&](WireClient& c) {
        ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
        // Every byte has its top bit set, which announces another head byte, so the head never
        // comes to an end.
        c.SendRaw(std::vector<uint8_t>(12, 0xFF));
    });
    Expect("msg body size more than max", [&](WireClient& c) {
        ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
        // Each head byte carries seven bits, highest group first: 0x20 x 16384 + 0 x 128 + 1 =
        // 524289, one more than 512 KiB. No body is needed, as the size alone must be refused.
        c.SendRaw({0xA0, 0x80, 0x01});  // 524289
    });
    Expect(
        "invalid bson head",
        [&](WireClient& c) {
            // The head promises three bytes and three follow, so the framing is sound. A BSON
            // document opens with a four-byte length, which cannot fit. Expect has already
            // connected to the launch port.
            c.SendRaw({0x03, 0x11, 0x22, 0x33});
        },
        true);
    Expect("first frame is no enter request", [&](WireClient& c) {
        ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
        VersionKeys wrong = keys;
        // Shifts each key byte by one, with 255 wrapping to 0. The change is made to a copy, so
        // CheckPlayer can still use the fixture's keys afterwards.
        for (auto& b : wrong.sa1) b = static_cast<uint8_t>(b + 1);
        c.UseKeys(wrong);
        c.Send(*EnterRequest(""));
    });
}

TEST_F(HostileClientTest, FloodsAndOversizedMessages) {
    Expect("message flood", [&](WireClient& c) {
        Entered(c);
        // Sends without reading replies and ignores failed sends, since the server may close the
        // connection partway through.
        for (int i = 0; i < 400; ++i) c.Send(*NewMessage(SIGNININFO));
    });
    Expect("too many values", [&](WireClient& c) {
        Entered(c);
        Tree m = NewMessage(OFFLINEPROFIT);
        Tree list = NewArray();
        for (int i = 0; i < 60000; ++i) list->Add(1);
        m->Set("catlist", std::move(list));
        c.Send(*m);
    });
    Expect("nested too deeply", [&](WireClient& c) {
        Entered(c);
        Tree m = NewMessage(SAVEINFO);
        Tree inner = NewObject();
        // Builds from the inside out: each round wraps the record so far under "x", giving 100
        // wrappers around an empty record. inner is assigned again right after being moved from,
        // so it is valid for the next round.
        for (int i = 0; i < 100; ++i) {
            Tree outer = NewObject();
            outer->Set("x", std::move(inner));
            inner = std::move(outer);
        }
        m->Set("allInfo", std::move(inner));
        c.Send(*m);
    });
    Expect(
        "too many version requests",
        [&](WireClient& c) {
            // All 25 requests share one connection. LaunchServerTest sends four on one connection
            // and expects each to be answered, so the limit has to lie between the two.
            for (int i = 0; i < 25; ++i) {
                Tree m = NewMessage(VERSION);
                m->Set("ver", "9.9");
                c.Send(*m);
            }
        },
        true);
}

TEST_F(HostileClientTest, ValuesOfTheWrongKind) {
    Expect("\"acc\" is not a text", [&](WireClient& c) {
        ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
        c.UseKeys(keys);
        Tree m = EnterRequest("");
        m->Set("acc", 12345);
        c.Send(*m);
    });
    Expect("\"allInfo\" is not a record", [&](WireClient& c) {
        Entered(c);
        Tree m = NewMessage(SAVEINFO);
        m->Set("allInfo", 7);
        c.Send(*m);
    });
    Expect("\"allInfo\" is not a record", [&](WireClient& c) {
        Entered(c);
        c.Send(*NewMessage(SAVEINFO));  // the record left out, as a null travels
    });
    Expect("\"gold\" is not a text", [&](WireClient& c) {
        Entered(c, s_player);  // even the owner cannot store a broken record
        Tree rec = SampleAllInfo("1", {1});
        // The value would do as an amount, but gold travels as text, so the number kind alone must
        // get the whole record refused. Had it been stored, CheckPlayer would no longer find
        // "4242".
        rec->Set("gold", 99999);
        Tree m = NewMessage(SAVEINFO);
        m->Set("allInfo", std::move(rec));
        c.Send(*m);
    });
    {
        // Text that is not UTF-8 is repaired where it is decoded, so it is stored repaired and
        // never reaches the database as it came.
        WireClient c;
        ASSERT_TRUE(c.Connect("127.0.0.1", s_game));
        c.UseKeys(keys);
        Tree entered = c.Call(*EnterRequest(""), ENTER_GAME);
        ASSERT_TRUE(entered);
        const std::string acc = entered->Get("acc")->ToString();
        Tree rec = SampleAllInfo("1", {1});
        // 0xC3 opens a two-byte sequence but 0x28, a plain "(", cannot continue it, and 0xFF is
        // never valid in UTF-8. Each bad byte becomes U+FFFD, three bytes long, so three bytes
        // come back as 3 + 1 + 3 = 7.
        rec->Set("name", std::string("\xC3\x28\xFF", 3));
        Tree m = NewMessage(SAVEINFO);
        m->Set("allInfo", std::move(rec));
        ASSERT_TRUE(c.Call(*m, SAVEINFO));
        c.Close();
        WireClient again;
        ASSERT_TRUE(again.Connect("127.0.0.1", s_game));
        again.UseKeys(keys);
        std::vector<Tree> pushes;
        ASSERT_TRUE(again.Call(*EnterRequest(acc, true), ENTER_GAME, &pushes));
        ASSERT_EQ(pushes.size(), 1u);
        EXPECT_EQ(pushes[0]->Get("allInfo")->Get("name")->ToString(), "\xEF\xBF\xBD(\xEF\xBF\xBD");
        CheckPlayer();
    }
    Expect("\"mailId\" is not a whole number", [&](WireClient& c) {
        Entered(c);
        Tree m = NewMessage(MAILRECEIVE);
        m->Set("mailId", "1 OR 1=1");
        c.Send(*m);
    });
}

TEST_F(HostileClientTest, OtherAccountsStayOutOfReach) {
    CheckPlayer();
    WireClient c;
    Entered(c);  // a fresh account of its own
    for (int id : {MAILRECEIVE, MAILREAD, MAILDEL}) {
        Tree m = NewMessage(id);
        m->Set("mailId", s_mailId);
        Tree r = c.Call(*m, id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Get("code")->toInt(), kCodeNoSuchMail);
    }
    // Guessing: a name close to the player's opens a new account, never the player's.
    std::string guess = s_player;
    guess[0] = guess[0] == 'a' ? 'b' : 'a';
    WireClient g;
    ASSERT_TRUE(g.Connect("127.0.0.1", s_game));
    g.UseKeys(keys);
    Tree r = g.Call(*EnterRequest(guess), ENTER_GAME);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Get("isnew")->toInt(), 1);
    EXPECT_EQ(ReadLog().find(s_player), std::string::npos) << "an account name was logged in full";
    CheckPlayer();
}

}  // namespace
}  // namespace catsrv::test
