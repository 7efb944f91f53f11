// Tests server/GroupCommit.h and the saves of the SQLite store that go through it: saves of
// many threads share commits, every acknowledged save is stored, each account keeps the order
// of its saves, and what was acknowledged survives a power cut at any point (with a negative
// control that weakens the store's sync and must be caught). Then the server's writer: enters
// and saves that wait for a commit hold up no other connection.
#include "server/GroupCommit.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/GameRules.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Random.h"
#include "server/Store.h"
#include "src/net/JsonExt.h"
#include "tests/server/ServerFixture.h"
#include "tests/support/ForcedPragma.h"
#include "tests/support/PowerCutVfs.h"

namespace catsrv::test {
namespace {

using cats::testing::ForcedPragma;
using cats::testing::PowerCutVfs;

std::string Record(int64_t n) {
    return R"({"gold":")" + std::to_string(n) + R"("})";
}

// The number a stored record holds, -1 for none.
int64_t Held(Store& store, int64_t account) {
    std::optional<std::string> rec = store.LoadRecord(account, RecordKind::AllInfo);
    if (!rec) return -1;
    return std::stoll((*JsonExt::Parse(*rec))["gold"].stringValue());
}

TEST(GroupCommitTest, SavesQueuedDuringACommitShareTheNextOneInTheirOrder) {
    GroupCommit group;
    std::vector<std::vector<int64_t>> commits;
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // The first commit holds until seven more saves queue behind it.
    auto commit = [&](const std::vector<SaveJob*>& jobs) {
        std::unique_lock lock(m);
        commits.emplace_back();
        for (SaveJob* j : jobs) {
            commits.back().push_back(j->account);
            j->saved = j->account != 5;  // one save the row does not take
        }
        if (commits.size() == 1) cv.wait(lock, [&] { return release; });
    };
    std::vector<std::thread> threads;
    std::vector<int> results(8, -1);
    const std::string json = "{}";
    auto save = [&](int i) {
        SaveJob job;
        job.account = i;
        job.json = json;
        results[static_cast<size_t>(i)] = group.Save(job, commit) ? 1 : 0;
    };
    threads.emplace_back(save, 0);
    while (true) {
        std::lock_guard lock(m);
        if (!commits.empty()) break;
    }
    // One at a time, so the queue order is known.
    for (int i = 1; i < 8; ++i) {
        threads.emplace_back(save, i);
        while (group.queued() < static_cast<size_t>(i)) std::this_thread::yield();
    }
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    for (auto& t : threads) t.join();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0], (std::vector<int64_t>{0}));
    EXPECT_EQ(commits[1], (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(group.largestGroup(), 7u);
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1}));
}

TEST(GroupCommitTest, AFailedCommitFailsEverySaveOfItsGroup) {
    GroupCommit group;
    const std::string json = "{}";
    SaveJob job;
    job.json = json;
    EXPECT_THROW(group.Save(job,
                            [](const std::vector<SaveJob*>& jobs) {
                                for (SaveJob* j : jobs)
                                    j->error = std::make_exception_ptr(StoreFull("disk full"));
                            }),
                 StoreFull);
}

// Threads with a store each, as the server's loops have, saving two accounts each in turn with
// rising numbers, and now and then a name: every account ends with its last save and its name.
TEST(GroupCommitTest, ManyWritersKeepEverySaveAndTheOrderOfEachAccount) {
    TempDir dir;
    const std::string path = (dir.path / "saves.sqlite").string();
    constexpr int kThreads = 16, kSaves = 150;
    std::vector<int64_t> accounts;
    {
        auto store = OpenSqliteStore(path);
        for (int i = 0; i < 2 * kThreads; ++i)
            accounts.push_back(store->CreateAccount(HashHex("player" + std::to_string(i)), 1));
    }
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            auto store = OpenSqliteStore(path);
            for (int n = 1; n <= kSaves; ++n) {
                const int64_t account = accounts[static_cast<size_t>(2 * t + n % 2)];
                std::optional<std::string> name;
                if (n % 5 == 0) name = "cat " + std::to_string(n);
                if (!store->SaveRecord(account, RecordKind::AllInfo, Record(n), 0, name)) ++refused;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 0);
    auto store = OpenSqliteStore(path);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(Held(*store, accounts[static_cast<size_t>(2 * t)]), kSaves);
        EXPECT_EQ(Held(*store, accounts[static_cast<size_t>(2 * t + 1)]), kSaves - 1);
        EXPECT_EQ(store->NameOf(accounts[static_cast<size_t>(2 * t)]), "cat 150");
        EXPECT_EQ(store->NameOf(accounts[static_cast<size_t>(2 * t + 1)]), "cat 145");
    }
    // A save for a replaced session is still refused inside a group.
    const int64_t a = accounts[0];
    const int64_t first = store->Enter(a, 2, "p0");
    store->Enter(a, 3, "p0");
    EXPECT_FALSE(store->SaveRecord(a, RecordKind::AllInfo, Record(1), first, "old"));
    EXPECT_EQ(Held(*store, a), kSaves);
    EXPECT_EQ(store->NameOf(a), "cat 150");
}

// ---- power cuts ----

struct CutOutcome {
    int rounds = 0, cuts = 0;
    std::string failure;  // empty while every acknowledged save survived
};

// Saves to a few accounts until the power goes at a random file operation, then brings the
// disk back as a power cut may leave it and checks that every account holds its last
// acknowledged save or one it was sending when the power went, with that save's name.
CutOutcome CutRounds(PowerCutVfs& vfs, const std::string& path, int rounds, uint32_t seed) {
    std::mt19937 random(seed);
    constexpr int kAccounts = 4;
    std::vector<int64_t> accounts, acked(kAccounts, -1), sent(kAccounts, -1);
    {
        auto store = OpenSqliteStore(path);
        for (int i = 0; i < kAccounts; ++i)
            accounts.push_back(store->CreateAccount(HashHex("cut" + std::to_string(i)), 1));
    }
    CutOutcome out;
    int64_t next = 1;
    for (int round = 0; round < rounds; ++round) {
        out.rounds = round + 1;
        {
            auto store = OpenSqliteStore(path);
            vfs.cutAfter(1 + random() % 60);
            try {
                for (int k = 0; k < 40 && !vfs.powerOff(); ++k) {
                    const size_t i = random() % kAccounts;
                    sent[i] = next++;
                    if (store->SaveRecord(accounts[i], RecordKind::AllInfo, Record(sent[i]), 0,
                                          "n" + std::to_string(sent[i])))
                        acked[i] = sent[i];
                }
            } catch (const std::exception&) {
                // The power went during the save; it was not acknowledged.
            }
            if (!vfs.powerOff()) vfs.cutNow();
        }
        ++out.cuts;
        vfs.restore(static_cast<PowerCutVfs::Loss>(random() % 4), random);
        auto store = OpenSqliteStore(path);
        for (size_t i = 0; i < kAccounts; ++i) {
            const int64_t held = Held(*store, accounts[i]);
            const std::string where = "round " + std::to_string(round) + ", account " +
                                      std::to_string(i) + ": holds " + std::to_string(held);
            if (held != acked[i] && held != sent[i]) {
                out.failure = where + ", acknowledged " + std::to_string(acked[i]);
                return out;
            }
            if (held >= 0 && store->NameOf(accounts[i]) != "n" + std::to_string(held)) {
                out.failure = where + " under the name " + store->NameOf(accounts[i]);
                return out;
            }
            acked[i] = sent[i] = held;
        }
    }
    return out;
}

class StorePowerCutTest : public ::testing::Test {
protected:
    void SetUp() override { SetLogQuiet(true); }
    void TearDown() override { SetLogQuiet(false); }
    TempDir dir;
    PowerCutVfs vfs;
};

TEST_F(StorePowerCutTest, AcknowledgedSavesSurviveEveryCut) {
    CutOutcome out = CutRounds(vfs, (dir.path / "cut.sqlite").string(), 300, 20270103);
    EXPECT_EQ(out.failure, "");
    EXPECT_EQ(out.cuts, 300);
}

// With the log synced only at checkpoints, a cut loses saves already acknowledged.
TEST_F(StorePowerCutTest, CatchesTheLossWithTheWeakerSync) {
    ForcedPragma weaker("synchronous", "PRAGMA synchronous=NORMAL");
    CutOutcome out = CutRounds(vfs, (dir.path / "cut.sqlite").string(), 300, 20270103);
    EXPECT_NE(out.failure, "") << "300 cuts with synchronous=NORMAL found no loss";
}

// ---- a commit that waits ----

// How many messages of `id` the game port has read so far.
int64_t Received(int id) {
    const std::string text = Metrics::instance().Render(-1);
    const std::string key =
        "catserver_messages_received_total{port=\"game\",id=\"" + std::to_string(id) + "\"} ";
    const size_t at = text.find(key);
    return at == std::string::npos ? 0 : std::stoll(text.substr(at + key.size()));
}

// Another connection holds the database's write lock (as a backup or an operator's mail may),
// so every commit of the server waits behind it.
class HeldCommitTest : public ServerFixture {
protected:
    void Hold() {
        ASSERT_EQ(sqlite3_open(DbPath().c_str(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void Release() {
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        holder = nullptr;
    }
    void TearDown() override {
        if (holder) Release();
        ServerFixture::TearDown();
    }
    sqlite3* holder = nullptr;
};

// New players' enters and a save queue behind the lock, unanswered, while a player already in
// is served; once the lock goes, every enter and save answered is stored, and the save's time
// counts its wait.
TEST_F(HeldCommitTest, WaitingEntersAndSavesHoldUpNoOtherConnection) {
    WireClient reader, saver;
    EnterNew(reader);
    const std::string saverAcc = EnterNew(saver);
    const Metrics::Snapshot before = Metrics::instance().snapshot();
    const int64_t enters = Received(ENTER_GAME), saves = Received(SAVEINFO);
    Hold();

    constexpr int kNew = 3;
    std::vector<std::unique_ptr<WireClient>> newcomers;
    for (int i = 0; i < kNew; ++i) {
        newcomers.push_back(std::make_unique<WireClient>());
        ASSERT_TRUE(newcomers.back()->Connect("127.0.0.1", keys.port));
        newcomers.back()->UseKeys(keys);
        ASSERT_TRUE(newcomers.back()->Send(*EnterRequest("")));
    }
    Tree save = NewMessage(SAVEINFO);
    save->Set("allInfo", SampleAllInfo("4242", {1, 2}));
    ASSERT_TRUE(saver.Send(*save));
    const auto sent = std::chrono::steady_clock::now();
    // The loop has taken every one of them in before the reader asks.
    for (int i = 0;
         i < 2000 && (Received(ENTER_GAME) < enters + kNew || Received(SAVEINFO) < saves + 1); ++i)
        usleep(1000);
    ASSERT_EQ(Received(ENTER_GAME), enters + kNew);
    ASSERT_EQ(Received(SAVEINFO), saves + 1);

    for (int n = 0; n < 3; ++n) EXPECT_TRUE(Call(reader, SIGNININFO)) << "the loop is held up";
    // Nothing is answered before it is stored.
    EXPECT_FALSE(saver.Receive(20));
    for (auto& c : newcomers) EXPECT_FALSE(c->Receive(1));

    const double held =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    Release();
    Tree saved = saver.Receive();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->Contains("SaveTime"));
    auto db = OpenSqliteStore(DbPath());
    for (auto& c : newcomers) {
        Tree entered;
        while ((entered = c->Receive()) && MessageId(*entered) != ENTER_GAME) {
        }
        ASSERT_TRUE(entered);
        ASSERT_EQ(entered->Get("code")->toInt(), 0);
        const std::optional<int64_t> id = db->FindAccount(HashHex(entered->Get("acc")->ToString()));
        ASSERT_TRUE(id);
        EXPECT_EQ(entered->Get("gid")->toLong(), *id);
        EXPECT_EQ(db->SessionOf(*id), 1);
        // The entered connection is served: its save is stored.
        Tree rec = NewMessage(SAVEINFO);
        rec->Set("allInfo", SampleAllInfo("7", {1}));
        Tree ack = c->Call(*rec, SAVEINFO);
        ASSERT_TRUE(ack);
        EXPECT_TRUE(ack->Contains("SaveTime"));
        EXPECT_EQ(Held(*db, *id), 7);
    }
    EXPECT_EQ(Held(*db, *db->FindAccount(HashHex(saverAcc))), 4242);
    const Metrics::Snapshot after = Metrics::instance().snapshot();
    EXPECT_EQ(after.saves - before.saves, 1 + kNew);
    // The held save was timed from its arrival to its answer, which came after the lock went.
    EXPECT_GE(after.saveSecondsSum - before.saveSecondsSum, held);
    EXPECT_EQ(after.storageErrors, before.storageErrors);
}

// A client that sends a save and its task list and leaves at once, while the save waits for its
// commit: the task list that waited its turn is stored too, and the connection is then let go.
TEST_F(HeldCommitTest, WritesSentRightBeforeTheClientLeavesAreAllStored) {
    WireClient c;
    const std::string acc = EnterNew(c);
    const int64_t saves = Received(SAVEINFO);
    Hold();
    Tree save = NewMessage(SAVEINFO);
    save->Set("allInfo", SampleAllInfo("31", {1}));
    ASSERT_TRUE(c.Send(*save));
    Tree tasks = NewMessage(UPDATETASK);
    tasks->Set("AchievementTaskList", NewArray());
    ASSERT_TRUE(c.Send(*tasks));
    for (int i = 0; i < 2000 && Received(SAVEINFO) == saves; ++i) usleep(1000);
    c.Close();
    Release();
    auto db = OpenSqliteStore(DbPath());
    const int64_t id = *db->FindAccount(HashHex(acc));
    for (int i = 0; i < 2000 && !db->LoadRecord(id, RecordKind::Tasks); ++i) usleep(1000);
    EXPECT_EQ(db->LoadRecord(id, RecordKind::Tasks), "[]");
    EXPECT_EQ(Held(*db, id), 31);
    for (int i = 0; i < 2000 && server->openConnections() > 0; ++i) usleep(1000);
    EXPECT_EQ(server->openConnections(), 0);
}

}  // namespace
}  // namespace catsrv::test
