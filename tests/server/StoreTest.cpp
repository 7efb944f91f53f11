// One table of storage cases, run against SQLite and against a throwaway PostgreSQL
// cluster. The concurrent cases use one Store per thread, as separate processes would.
// Sections: fixture, accounts and records, daily features and mail, ranks and keys, shared
// database.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

#include "server/GameRules.h"
#include "server/Log.h"
#include "server/PgCluster.h"
#include "server/Random.h"
#include "server/Store.h"
#include "server/WireClient.h"
#include "src/net/JsonExt.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

// ---- fixture ------------------------------------------------------------------------------------

// Started by the first PostgreSQL case of the program, stopped when the program ends; or why
// there is none.
engine::Result<std::unique_ptr<PgCluster>>* g_cluster = nullptr;
// Started on first use, so a run of SQLite cases alone starts no cluster. A failed start is kept
// as well: later cases skip with the same error instead of trying again.
engine::Result<std::unique_ptr<PgCluster>>& Cluster() {
    if (!g_cluster) g_cluster = new engine::Result<std::unique_ptr<PgCluster>>(PgCluster::Start());
    return *g_cluster;
}
// Empty when the cluster did not start, so callers test Cluster() before they build a command from
// it.
std::string ClusterUrl() {
    return Cluster() ? (*Cluster())->url() : std::string();
}

class PgEnvironment : public ::testing::Environment {
public:
    // Runs after the last test. The global is a plain pointer whose destructor would not run by
    // itself; when no PostgreSQL case ran it is null and the delete does nothing.
    void TearDown() override {
        delete g_cluster;
        g_cluster = nullptr;
    }
};
::testing::Environment* const g_pg = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

// Joined with the process id in a database name, so that no two cases of a run share one.
int g_dbCounter = 0;

// Runs each case once per backend. The parameter decides only how the database is made and how Raw
// reaches it; the cases themselves see a Store and an address.
class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            // The skip returns from SetUp with `store` still null; gtest then leaves out the test
            // body, which would use it.
            if (!Cluster()) GTEST_SKIP() << "PostgreSQL tests skipped: " << Cluster().error();
            // A database per test keeps the cases apart.
            std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++g_dbCounter);
            auto admin = OpenPgStore(ClusterUrl());
            admin.reset();
            // The output is thrown away, so the exit status is the one sign of failure. The name
            // goes in unquoted, which works because it holds only lower case letters, digits and
            // an underscore.
            std::string cmd = "psql \"" + ClusterUrl() + "\" -q -c \"CREATE DATABASE " + name +
                              "\" >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << "createdb failed";
            address = ClusterUrl();
            // Swaps the 10 characters "/postgres?" for the new name and keeps the parameters after
            // the question mark, for example "/t77_1?". The cluster's URL must contain that text,
            // or replace throws std::out_of_range.
            address.replace(address.find("/postgres?"), 10, "/" + name + "?");
        } else {
            address = (dir.path / "store.sqlite").string();
        }
        store = OpenStore(address);
    }
    // A second, independent Store on the same database, standing in for another process.
    std::unique_ptr<Store> Another() { return OpenStore(address); }
    // SQL the stores never run, to make a database as an older catserver left it.
    void Raw(const std::string& sql) {
        // The SQL ends up inside double quotes on a shell command line, so it must not contain
        // double quotes, dollar signs or backquotes. Statements passed in one -c string run as one
        // transaction.
        if (GetParam() == "postgresql") {
            std::string cmd =
                "psql \"" + address + "\" -q -v ON_ERROR_STOP=1 -c \"" + sql + "\" >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << sql;
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(address.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // `now` is also the moment from which offline time counts, until a touch or a claim moves it.
    // The name is hashed and dropped, so a case that needs it again must create the account
    // itself.
    int64_t NewAccount(int64_t now = 1000) {
        return store->CreateAccount(HashHex(NewAccountName()), now);
    }

    // Runs `fn(store, i)` on `n` threads at once, each with its own Store.
    void Together(int n, const std::function<void(Store&, int)>& fn) {
        // All stores are opened before the first thread starts, so that the time of opening does
        // not spread the calls apart.
        std::vector<std::unique_ptr<Store>> stores;
        for (int i = 0; i < n; ++i) stores.push_back(Another());
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                // Each thread reports in and spins until all `n` have done so; otherwise the first
                // could finish before the last has begun, and nothing would race.
                ready++;
                while (ready < n) std::this_thread::yield();
                fn(*stores[i], i);
            });
        // The threads hold references to `stores`, `ready` and `fn`, so they must be joined before
        // this returns. The join also makes what they wrote visible to the checks that follow.
        for (auto& t : threads) t.join();
    }

    // Declared before `store`: members are destroyed in reverse order, so the SQLite file is
    // closed before its folder is removed.
    TempDir dir;
    std::string address;
    std::unique_ptr<Store> store;
};

// ---- accounts and records -----------------------------------------------------------------------

TEST_P(StoreTest, AccountsAreFoundByTheirHashOnly) {
    std::string name = NewAccountName();
    int64_t id = store->CreateAccount(HashHex(name), 5);
    EXPECT_EQ(store->FindAccount(HashHex(name)), id);
    EXPECT_FALSE(store->FindAccount(HashHex(name + "x")));
    EXPECT_FALSE(store->FindAccount(name));  // the name itself is not what is stored
    // Exactly one account: the failed lookups above must not have created any.
    EXPECT_EQ(store->AllAccounts(), std::vector<int64_t>{id});
}

TEST_P(StoreTest, RecordsAreKeptPerKindAndCleared) {
    int64_t a = NewAccount(), b = NewAccount();
    store->SaveRecord(a, RecordKind::AllInfo, R"({"gold":"1"})");
    store->SaveRecord(a, RecordKind::Tasks, "[]");
    store->SaveRecord(b, RecordKind::PlayInfo, R"({"parkour":{}})");
    EXPECT_EQ(store->LoadRecord(a, RecordKind::AllInfo), R"({"gold":"1"})");
    EXPECT_EQ(store->LoadRecord(a, RecordKind::Tasks), "[]");
    EXPECT_FALSE(store->LoadRecord(a, RecordKind::PlayInfo));
    // Gives `a` a place to lose; without it the check for place 0 after the clearing would prove
    // nothing.
    store->SetRank(a, 1, 9, 0);
    store->ClearAccount(a);
    EXPECT_FALSE(store->LoadRecord(a, RecordKind::AllInfo));
    // The account itself outlives the clearing: RankOf still answers, with place 0 for not being
    // in the list.
    EXPECT_FALSE(store->RankOf(a, 1)->first);
    EXPECT_EQ(store->LoadRecord(b, RecordKind::PlayInfo), R"({"parkour":{}})");
}

TEST_P(StoreTest, ARecordFromAReplacedSessionIsRefused) {
    int64_t a = NewAccount();
    // Enter hands out a session number that grows with each entry, also when another Store does
    // it. A save that carries a number is accepted only while that number is the account's latest,
    // so a late write from the first session cannot overwrite the gold of the second.
    int64_t first = store->Enter(a, 1000, "");
    int64_t second = Another()->Enter(a, 1001, "");
    EXPECT_GT(second, first);
    EXPECT_TRUE(store->SaveRecord(a, RecordKind::AllInfo, R"({"gold":"2"})", second));
    EXPECT_FALSE(store->SaveRecord(a, RecordKind::AllInfo, R"({"gold":"1"})", first));
    EXPECT_FALSE(store->SaveRecord(a, RecordKind::Tasks, "[]", first));
    EXPECT_EQ(store->LoadRecord(a, RecordKind::AllInfo), R"({"gold":"2"})");
    EXPECT_FALSE(store->LoadRecord(a, RecordKind::Tasks));
}

TEST_P(StoreTest, OfflineTimeIsClaimedOnce) {
    int64_t a = NewAccount(1000);
    store->Enter(a, 1100, "");  // away 100 s
    // Time runs from the last creation, touch or claim up to the claim's own `now`; entering does
    // not restart it. Created at 1000 and claimed at 1105 gives 105, although the entry was at
    // 1100.
    EXPECT_EQ(store->ClaimOffline(a, 1105), 105);
    EXPECT_EQ(store->ClaimOffline(a, 1105), 0);
    store->Touch(a, 1200);
    // The mark stays at the touch of 1200. If this entry pulled it back to 1150, the claim at 1200
    // would pay 50.
    store->Enter(a, 1150, "");  // a clock going back gains nothing
    EXPECT_EQ(store->ClaimOffline(a, 1200), 0);
    // Many claims at once: the time is paid out once in total.
    store->Touch(a, 2000);
    store->Enter(a, 5000, "");
    std::atomic<int64_t> total{0};
    // Only the sum is checked, since any of the six may win: 5000 - 2000 = 3000. Claims that each
    // read the mark before another moved it would add up to a multiple of that.
    Together(6, [&](Store& s, int) { total += s.ClaimOffline(a, 5000); });
    EXPECT_EQ(total.load(), 3000);
}

// The writes of one group, as the server's writer hands them over: one that fails (a name's hash
// that is taken) loses nothing of the others, each gets its own answer, and a run-map record of a
// replaced session moves no rank.
TEST_P(StoreTest, AGroupKeepsEveryWriteButTheOneThatFails) {
    const std::string taken = HashHex(NewAccountName()), fresh = HashHex(NewAccountName());
    const int64_t a = store->CreateAccount(taken, 1000);
    // Still the current session here; it is the entry inside the group below that replaces it.
    const int64_t old = store->Enter(a, 1000, "aaaaaa");
    const int64_t b = NewAccount(1000);
    auto job = [](SaveJob::Op op, int64_t account, int64_t now) {
        SaveJob j;
        j.op = op;
        j.account = account;
        j.now = now;
        return j;
    };
    // Account 0 with a hash asks the entry to find or make the account; its id comes back in
    // `account`.
    SaveJob enterNew = job(SaveJob::Op::Enter, 0, 1500);
    enterNew.hash = fresh;
    enterNew.tag = "ffffff";
    SaveJob enterA = job(SaveJob::Op::Enter, a, 1100);
    enterA.tag = "aaaaaa";
    SaveJob duplicate = job(SaveJob::Op::NewAccount, 0, 1500);
    duplicate.hash = taken;
    // Carries the session that `enterA` replaces just before it in the same group. It is refused
    // only if the writes take effect in the order given and each sees the ones before it.
    SaveJob staleRun{a, RecordKind::PlayInfo, R"({"parkour":{}})", std::nullopt, old};
    staleRun.ranks = {{7, 3, 2}};
    SaveJob run{b, RecordKind::PlayInfo, R"({"parkour":{"n":1}})", std::nullopt, 0};
    run.ranks = {{5, 2, 1}};
    SaveJob save{b, RecordKind::AllInfo, R"({"gold":"9"})", "Tom", 0};
    SaveJob touch = job(SaveJob::Op::Touch, b, 1300);
    SaveJob claim = job(SaveJob::Op::ClaimOffline, b, 1400);
    // The jobs are passed by pointer because the answers are written into them: error, account,
    // session, saved and result.
    store->SaveAll({&enterNew, &enterA, &duplicate, &staleRun, &run, &save, &touch, &claim});

    EXPECT_TRUE(duplicate.error);
    // A refused stale record is an answer, not a failure: `error` stays empty and `saved` is
    // false.
    for (SaveJob* j : {&enterNew, &enterA, &staleRun, &run, &save, &touch, &claim})
        EXPECT_FALSE(j->error);
    EXPECT_EQ(store->FindAccount(fresh), enterNew.account);
    EXPECT_EQ(enterNew.session, 1);
    EXPECT_EQ(store->SessionOf(enterNew.account), 1);
    EXPECT_EQ(enterA.session, old + 1);
    EXPECT_FALSE(staleRun.saved);
    EXPECT_FALSE(store->LoadRecord(a, RecordKind::PlayInfo));
    EXPECT_EQ(store->RankOf(a, 1)->first, 0);
    EXPECT_TRUE(run.saved && save.saved && touch.saved);
    // The one `ranks` entry feeds two lists: its 5 becomes the level in list 1, its last value 1
    // the stage in list 3.
    EXPECT_EQ(store->RankOf(b, 1)->second.num, 5);
    EXPECT_EQ(store->RankOf(b, 3)->second.cgCp, 1);
    EXPECT_EQ(store->NameOf(b), "Tom");
    // 1400 - 1300. Had the claim run ahead of the touch, it would count from the creation at 1000
    // and give 400.
    EXPECT_EQ(claim.result, 100);  // since the touch before it in the group
    EXPECT_EQ(store->ClaimOffline(b, 1400), 0);
    // `a`, `b` and the account made by `enterNew`; the duplicate leaves no row behind.
    EXPECT_EQ(store->CountRows("accounts"), 3);
}

// ---- daily features and mail --------------------------------------------------------------------

TEST_P(StoreTest, SignInIsTakenOncePerDayEvenWhenRacing) {
    int64_t a = NewAccount();
    std::atomic<int> wins{0};
    // Eight stores ask for the same day, and one may get true. A check followed by a separate
    // write would let several through.
    Together(8, [&](Store& s, int) { wins += s.TakeSignIn(a, 20000) ? 1 : 0; });
    EXPECT_EQ(wins.load(), 1);
    EXPECT_EQ(store->GetSignIn(a).count, 1);
    EXPECT_FALSE(store->TakeSignIn(a, 20000));
    EXPECT_TRUE(store->TakeSignIn(a, 20001));
    EXPECT_EQ(store->GetSignIn(a).count, 2);
    EXPECT_EQ(store->GetSignIn(a).day, 20001);
}

TEST_P(StoreTest, FreeSpinsStopAtTheDailyNumberEvenWhenRacing) {
    int64_t a = NewAccount();
    std::atomic<int> wins{0};
    // Sixteen tries for three spins, so the limit is reached while the threads are still
    // competing.
    Together(8, [&](Store& s, int) {
        for (int i = 0; i < 2; ++i) wins += s.UseFreeSpin(a, 300, 3) ? 1 : 0;
    });
    EXPECT_EQ(wins.load(), 3);
    // A new day starts counting from zero, hence one used and not four. A daily number of 0
    // refuses even the first spin of a day.
    EXPECT_TRUE(store->UseFreeSpin(a, 301, 3));
    EXPECT_EQ(store->GetSpin(a).used, 1);
    EXPECT_FALSE(store->UseFreeSpin(a, 302, 0));
}

TEST_P(StoreTest, MailIsReceivedOnceAndCreditsAreNeverLost) {
    int64_t a = NewAccount(), b = NewAccount();
    store->SaveRecord(a, RecordKind::AllInfo, R"({"gold":"5","diamond":1})");
    // Each copy of this mail is worth 2 diamonds and 10 gold; gold is kept as text.
    MailRow m{0, 1, 0, 2, "10", "t", "x"};
    int64_t one = store->SendMail(a, m);
    EXPECT_FALSE(store->ReceiveMail(b, one, CreditRecord));  // not b's mail
    std::atomic<int> got{0};
    Together(6, [&](Store& s, int) { got += s.ReceiveMail(a, one, CreditRecord) ? 1 : 0; });
    EXPECT_EQ(got.load(), 1);
    // Six mails received on six connections at once: every credit lands.
    for (int i = 0; i < 6; ++i) store->SendMail(a, m);
    auto list = store->ListMail(a, 100);
    // The received mail stays in the list, which makes seven. It has to come last, so that indexes
    // 0 to 5 are the six still to be received; this holds when the list is newest first.
    ASSERT_EQ(list.size(), 7u);
    Together(6, [&](Store& s, int i) {
        s.ReceiveMail(a, list[static_cast<size_t>(i)].id, CreditRecord);
    });
    auto rec = JsonExt::Parse(*store->LoadRecord(a, RecordKind::AllInfo));
    // Seven mails in total: 5 + 7 * 10 = 75 gold and 1 + 7 * 2 = 15 diamonds. The record is one
    // JSON text, so two credits working from the same old text would lose one of them and end
    // lower.
    EXPECT_EQ(rec->Get("gold")->ToString(), "75");
    EXPECT_EQ(rec->Get("diamond")->toLong(), 15);
    EXPECT_TRUE(store->ReceiveAllMail(a, CreditRecord).empty());
    EXPECT_EQ(store->DeleteAllMail(a), 7);
}

TEST_P(StoreTest, MailStatesAndDeletion) {
    int64_t a = NewAccount();
    int64_t gift = store->SendMail(a, MailRow{0, 1, 0, 3, "", "gift", "x"});
    int64_t note = store->SendMail(a, MailRow{0, 2, 0, 0, "", "note", "y"});
    EXPECT_TRUE(store->MarkMailRead(a, note));
    // True only for the call that changes the state, so a second reading reports false.
    EXPECT_FALSE(store->MarkMailRead(a, note));
    EXPECT_EQ(store->GetMail(a, note)->state, 1);
    EXPECT_EQ(store->DeleteAllMail(a), 1);  // the gift still has something to receive
    EXPECT_TRUE(store->GetMail(a, gift));
    // Deleting a mail by its id works even with the gift unreceived; only the deletion of all mail
    // spares it.
    EXPECT_TRUE(store->DeleteMail(a, gift));
    EXPECT_FALSE(store->DeleteMail(a, gift));
}

// ---- ranks and keys -----------------------------------------------------------------------------

// Equal results share a place; the list shows the older account first.
TEST_P(StoreTest, RanksOrderByLevelThenStageThenAgeAndTiesSharePlaces) {
    // The accounts are created in this order, so `a` has the lowest id. `e` gets its result first,
    // to show that a tie is listed by age of the account and not by time of writing.
    int64_t a = NewAccount(), b = NewAccount(), c = NewAccount(), d = NewAccount(),
            e = NewAccount();
    store->SetRank(e, 3, 4, 2);
    store->SetRank(a, 3, 4, 2);
    store->SetRank(b, 3, 4, 5);
    store->SetRank(c, 3, 6, 0);
    store->SetRank(d, 1, 7, 0);
    store->SetName(b, "Bea");
    auto top = store->TopRanks(3, 10);
    std::vector<int64_t> order;
    for (const RankRow& r : top) order.push_back(r.account);
    EXPECT_EQ(order, (std::vector<int64_t>{c, b, a, e}));
    EXPECT_EQ(top[1].name, "Bea");
    EXPECT_EQ(store->TopRanks(3, 2).size(), 2u);
    struct Case {
        int64_t account;
        int type;
        int32_t place;
    };
    auto places = [&](std::initializer_list<Case> cases) {
        for (const Case& k : cases)
            EXPECT_EQ(store->RankOf(k.account, k.type)->first, k.place)
                << "account " << k.account << " list " << k.type;
    };
    // A place is one more than the number of strictly better results, and 0 means not in the list.
    // In list 3, `c` leads with level 6, `b` follows with stage 5 at level 4, and `a` and `e` both
    // have two ahead of them, so both are third.
    places({{c, 3, 1}, {b, 3, 2}, {a, 3, 3}, {e, 3, 3}, {d, 3, 0}, {d, 1, 1}, {a, 1, 0}});
    store->SetRank(c, 3, 4, 2);  // down into the tie
    store->SetRank(e, 3, 4, 2);  // unchanged: counted once
    places({{b, 3, 1}, {a, 3, 2}, {c, 3, 2}, {e, 3, 2}});
    store->ClearAccount(b);
    // A level of 0 takes the account out of the list instead of ranking it last.
    store->SetRank(d, 1, 0, 0);
    places({{a, 3, 1}, {b, 3, 0}, {d, 1, 0}});
    EXPECT_TRUE(store->TopRanks(1, 10).empty());
}

// Many writers at once (threads here, processes in production) keep the counts exact.
TEST_P(StoreTest, RankCountsStayExactUnderConcurrentWriters) {
    std::vector<int64_t> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(NewAccount());
    Together(8, [&](Store& s, int i) {
        // Each step takes the account out of the count of its old level and adds it to the new
        // one, on counts all eight writers share. One lost update would leave a ghost at some
        // level and shift the places below it.
        for (int level = 1; level <= 30; ++level) s.SetRank(ids[i], 1, level, 0);
        s.SetRank(ids[i], 1, 10 + i % 2, 0);  // four at 10, four at 11
    });
    int64_t low = ids[0], high = ids[1];
    EXPECT_EQ(store->RankOf(high, 1)->first, 1);
    // Four accounts at level 11 are ahead of those at 10, so the place is 5.
    EXPECT_EQ(store->RankOf(low, 1)->first, 5);
    int64_t last = NewAccount();
    store->SetRank(last, 1, 1, 0);
    // At level 1 all eight others are ahead, so this adds up every count above it: 8 + 1 = 9.
    EXPECT_EQ(store->RankOf(last, 1)->first, 9);
}

// A database from before the rank counts gets them from its accounts when first opened.
TEST_P(StoreTest, OlderDatabaseGetsItsRankCountsOnOpen) {
    int64_t a = NewAccount(), b = NewAccount(), c = NewAccount();
    store->SetRank(a, 1, 5, 0);
    store->SetRank(b, 1, 9, 0);
    store->SetRank(c, 3, 2, 1);
    // Closed first, so that the opening further down is what has to rebuild the counts.
    store.reset();
    Raw(GetParam() == "postgresql"
            ? "DROP TRIGGER rank_counts_move ON accounts; DROP FUNCTION rank_counts_move(); "
              "DROP TABLE rank_counts;"
            : "DROP TRIGGER rank_counts_move; DROP TABLE rank_counts;");
    // Done with the trigger gone, so no count can have followed it. The new value can reach the
    // places only if they are computed from the account rows.
    Raw("UPDATE accounts SET rank_map = 7 WHERE id = " + std::to_string(c));
    store = OpenStore(address);
    // List 1 now holds `b` at 9, `c` at 7 and `a` at 5.
    EXPECT_EQ(store->RankOf(a, 1)->first, 3);
    EXPECT_EQ(store->RankOf(c, 1)->first, 2);
    EXPECT_EQ(store->RankOf(c, 3)->first, 1);
    // Moving `a` from 5 to 10 puts it ahead of `b`, which shows that the rebuilt counts follow new
    // writes too.
    store->SetRank(a, 1, 10, 0);
    EXPECT_EQ(store->RankOf(b, 1)->first, 2);
    store = OpenStore(address);  // a second open fills nothing twice
    // `a` and `b` are ahead, so the place is 3; counts filled twice would make it 5.
    EXPECT_EQ(store->RankOf(c, 1)->first, 3);
}

TEST_P(StoreTest, KeysAndReportsAreKept) {
    store->AddKeys({"00112233445566778899aabbccddeeff", "ffeeddccbbaa99887766554433221100"}, 0x00,
                   1);
    store->AddKeys({"01112233445566778899aabbccddeeff", "ffeeddccbbaa99887766554433221100"}, 0x01,
                   2);
    auto keys = store->FindKeys(0x00, 10);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].sa1, "00112233445566778899aabbccddeeff");
    // The limit itself is kept: the key added at 1 goes, the one added at 2 stays.
    EXPECT_EQ(store->PruneKeys(2), 1);
    EXPECT_TRUE(store->FindKeys(0x00, 10).empty());
    EXPECT_EQ(store->FindKeys(0x01, 10).size(), 1u);
    store->AddLaunchLog({"1.0", "phone", "boom", "at x", "127.0.0.1:1", 8002}, 3);
    store->AddStat({"login", "dev", "os", "{}", "127.0.0.1"}, 4);
    EXPECT_EQ(store->CountRows("launch_log"), 1);
    EXPECT_EQ(store->CountRows("stat"), 1);
    // A table name cannot be bound as a parameter of a statement, so a name with further SQL
    // attached has to throw instead of being run.
    EXPECT_THROW(store->CountRows("accounts; DROP TABLE mail"), std::invalid_argument);
}

TEST_P(StoreTest, ShortIdsAndEventCountsForTheConsole) {
    int64_t a = NewAccount(100), b = NewAccount(200), c = NewAccount(300);
    store->Enter(a, 110, "abc123");
    store->Enter(a, 120, "ffffff");  // kept from the first enter on
    store->Enter(b, 210, "abc123");  // 24 bits: two accounts may share one
    store->Enter(c, 310, "0d0d0d");
    store->SetName(a, "Tom");
    ASSERT_TRUE(store->TakeSignIn(a, 19000));
    auto found = store->FindByTag("abc123", 10);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, a);
    EXPECT_EQ(found[0].name, "Tom");
    EXPECT_EQ(found[0].created, 100);
    EXPECT_EQ(found[0].signInDay, 19000);
    EXPECT_EQ(found[0].signInCount, 1);
    EXPECT_EQ(found[1].id, b);
    // The second entry of `a` offered this tag, but an account that already has one does not
    // change it.
    EXPECT_TRUE(store->FindByTag("ffffff", 10).empty());
    EXPECT_EQ(store->FindByTag("abc123", 1).size(), 1u);
    EXPECT_EQ(store->GetAccount(c)->tag, "0d0d0d");
    EXPECT_FALSE(store->GetAccount(c + 100));

    for (auto [event, at] :
         {std::pair{"login", 3599}, std::pair{"login", 3600}, std::pair{"login", 3700},
          std::pair{"buy", 7300}, std::pair{"old", 10}})
        store->AddStat({event, "", "", "", ""}, at);
    // Events are filtered by their own time and then grouped by the start of their hour. 3599
    // passes the limit of 3000 though its bucket starts at 0; 3600 and 3700 share bucket 3600;
    // 7300 falls into 7200; the event at 10 is dropped. The result is ordered by bucket.
    auto counts = store->StatCounts(3000, 3600);
    std::vector<std::tuple<std::string, int64_t, int64_t>> got;
    for (const StatCount& s : counts) got.emplace_back(s.event, s.bucket, s.count);
    EXPECT_EQ(got, (std::vector<std::tuple<std::string, int64_t, int64_t>>{
                       {"login", 0, 1}, {"login", 3600, 2}, {"buy", 7200, 1}}));
}

// These strings are what SetUp and Raw compare with, and they also end the test names, where gtest
// allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& test) { return test.param; });

}  // namespace
}  // namespace catsrv::test

// ---- shared database ----------------------------------------------------------------------------

namespace catsrv::test {
namespace {

// Two game servers on one PostgreSQL database, as two processes would run: keys handed out
// by one open the other, and one account served by both at once still signs in once and is
// credited a mail once.
TEST(SharedDatabaseTest, TwoServersServeOneAccountCorrectly) {
    if (!Cluster()) GTEST_SKIP() << "PostgreSQL tests skipped: " << Cluster().error();
    // The prefix keeps this name apart from those of StoreTest, which start with "t" and the
    // process id.
    std::string name = "shared" + std::to_string(getpid());
    std::string cmd =
        "psql \"" + ClusterUrl() + "\" -q -c \"CREATE DATABASE " + name + "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string url = ClusterUrl();
    url.replace(url.find("/postgres?"), 10, "/" + name + "?");
    SetLogQuiet(true);
    ServerConfig c;
    c.launchPort = c.gamePort = c.statPort = 0;
    c.adminPort = -1;
    c.threads = 2;
    CatServer a(c, Limits(), url), b(c, Limits(), url);
    a.Start();
    b.Start();
    auto keys = WireClient::Version("127.0.0.1", a.launchPort());
    ASSERT_TRUE(keys);

    WireClient first;
    ASSERT_TRUE(first.Connect("127.0.0.1", a.gamePort()));
    first.UseKeys(*keys);
    Tree entered = first.Call(*EnterRequest(""), ENTER_GAME);
    ASSERT_TRUE(entered);
    std::string acc = entered->Get("acc")->ToString();
    Tree save = NewMessage(SAVEINFO);
    save->Set("allInfo", SampleAllInfo("100", {1}));
    // Waits for the reply, so the 100 gold are handed over before the mail is sent and credited on
    // top of them.
    ASSERT_TRUE(first.Call(*save, SAVEINFO));
    auto store = OpenStore(url);
    int64_t id = *store->FindAccount(HashHex(acc));
    int64_t mail = store->SendMail(id, MailRow{0, 1, 0, 0, "50", "t", "x"});

    WireClient onA, onB;
    // Both connections enter the same account, so the entry through `b` replaces the session made
    // through `a`. Each must still get answers to what it sends afterwards.
    for (auto [client, port] : {std::pair{&onA, a.gamePort()}, std::pair{&onB, b.gamePort()}}) {
        ASSERT_TRUE(client->Connect("127.0.0.1", port));
        client->UseKeys(*keys);  // b never issued these: it finds them in the database
        Tree r = client->Call(*EnterRequest(acc), ENTER_GAME);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Get("isnew")->toInt(), 0);
    }
    Tree sign = NewMessage(SIGNIN);
    Tree recv = NewMessage(MAILRECEIVE);
    recv->Set("mailId", mail);
    // All four requests go out before any reply is read, so that the two servers work on them at
    // the same time.
    ASSERT_TRUE(onA.Send(*sign) && onB.Send(*sign) && onA.Send(*recv) && onB.Send(*recv));
    int signedIn = 0, received = 0;
    for (WireClient* w : {&onA, &onB}) {
        bool gotSign = false, gotMail = false;
        // The two replies may come in either order with other messages between them, which are
        // passed over. Code 0 marks success, and adding it up over both connections shows how
        // often each request was granted.
        while (!gotSign || !gotMail) {
            Tree r = w->Receive(3000);
            ASSERT_TRUE(r);
            int rid = MessageId(*r);
            if (rid == SIGNIN) {
                gotSign = true;
                signedIn += r->Get("code")->toInt() == 0;
            } else if (rid == MAILRECEIVE) {
                gotMail = true;
                received += r->Get("code")->toInt() == 0;
            }
        }
    }
    EXPECT_EQ(signedIn, 1);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(store->GetSignIn(id).count, 1);
    // State 2 is a received mail; one that is only read has 1.
    EXPECT_EQ(store->GetMail(id, mail)->state, 2);
    auto rec = JsonExt::Parse(*store->LoadRecord(id, RecordKind::AllInfo));
    // 100 saved plus 50 from the mail; a second credit would make it 200.
    EXPECT_EQ(rec->Get("gold")->ToString(), "150");
    a.Stop();
    b.Stop();
}

}  // namespace
}  // namespace catsrv::test

namespace catsrv::test {
namespace {

TEST(SqliteUpgradeTest, ADatabaseFromBeforeShortIdsOpensAndKeepsItsAccounts) {
    TempDir dir;
    const std::string path = (dir.path / "old.sqlite").string();
    int64_t id = 0;
    {
        // The block closes the store before its file is changed through a connection of its own.
        auto store = OpenSqliteStore(path);
        id = store->CreateAccount(HashHex("someone"), 5);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The index goes first, because SQLite refuses to drop a column that an index still uses.
    ASSERT_EQ(sqlite3_exec(db, "DROP INDEX accounts_tag; ALTER TABLE accounts DROP COLUMN tag",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    auto store = OpenSqliteStore(path);
    EXPECT_EQ(store->FindAccount(HashHex("someone")), id);
    // The old account has no tag after the upgrade, so this entry counts as its first and sets
    // one. Finding it by that tag shows that the column is back and in use.
    store->Enter(id, 10, "7e7e7e");
    EXPECT_EQ(store->FindByTag("7e7e7e", 5).size(), 1u);
}

}  // namespace
}  // namespace catsrv::test
