// The game server over loopback: accounts, records, daily features, mail, offline profit,
// ranks and the refusal of bad records, each checked against what the database then holds.
// Sections: fixture, accounts and records, daily features, mail, offline profit and ranks, bad
// connections.

#include <gtest/gtest.h>
#include <unistd.h>

#include "server/GameRules.h"
#include "server/Random.h"
#include "server/Store.h"
#include "src/net/JsonExt.h"
#include "tests/server/ServerFixture.h"

namespace catsrv::test {
namespace {

// ---- fixture ------------------------------------------------------------------------------------

class GameServerTest : public ServerFixture {
protected:
    // Each call opens the database file anew beside the running server, so the checks see what was
    // stored and not what the server holds in memory.
    std::unique_ptr<Store> Db() { return OpenSqliteStore(DbPath()); }
    // The account must exist: the lookup result is dereferenced unchecked.
    int64_t AccountId(const std::string& acc) { return *Db()->FindAccount(HashHex(acc)); }
    // Empty when the account has no record, which keeps "nothing stored" apart from any stored
    // amount. Gold is compared as text because amounts here go beyond 64 bits.
    std::optional<std::string> StoredGold(const std::string& acc) {
        auto rec = Db()->LoadRecord(AccountId(acc), RecordKind::AllInfo);
        if (!rec) return std::nullopt;
        return JsonExt::Parse(*rec)->Get("gold")->ToString();
    }
    // Consumes the record: the tree is moved into the message. The reply is null when the server
    // closes the connection instead of answering.
    Tree Save(WireClient& c, Tree allInfo) {
        Tree msg = NewMessage(SAVEINFO);
        msg->Set("allInfo", std::move(allInfo));
        return c.Call(*msg, SAVEINFO);
    }
};

// ---- accounts and records -----------------------------------------------------------------------

TEST_F(GameServerTest, AccountsAreCreatedWithFreshNamesAndEnteredAgain) {
    WireClient a;
    std::string acc = EnterNew(a);
    EXPECT_EQ(acc.size(), 32u);
    EXPECT_EQ(acc.find_first_not_of("0123456789abcdef"), std::string::npos);

    WireClient b;
    std::string other = EnterNew(b);
    EXPECT_NE(acc, other);

    WireClient again;
    EnterAs(again, acc);

    // A name the server never gave out gets a new account, not the one asked for.
    WireClient guess;
    // This client enters by hand because the reply itself is under test: it must carry a different
    // name and the new-account mark.
    ASSERT_TRUE(guess.Connect("127.0.0.1", keys.port));
    guess.UseKeys(keys);
    Tree reply = guess.Call(*EnterRequest("00000000000000000000000000000000"), ENTER_GAME);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Get("isnew")->toInt(), 1);
    EXPECT_NE(reply->Get("acc")->ToString(), "00000000000000000000000000000000");
    // One row each for `a`, `b` and the guess; entering again with a known name added none.
    EXPECT_EQ(Db()->CountRows("accounts"), 3);
}

TEST_F(GameServerTest, ANewAccountThatAsksForItsTasksIsToldItHasNone) {
    // The client builds its fresh task list from this reply; without it nothing counts.
    WireClient c;
    ASSERT_TRUE(c.Connect("127.0.0.1", keys.port));
    c.UseKeys(keys);
    std::vector<Tree> pushes;
    // The three flags ask for the base, task and play records, in that order. An empty name asks
    // for a new account.
    Tree reply = c.Call(*EnterRequest("", true, true, true), ENTER_GAME, &pushes);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Get("isnew")->toInt(), 1);
    ASSERT_EQ(pushes.size(), 1u);  // no base or run record to send
    EXPECT_EQ(MessageId(*pushes[0]), TASKINFO);
    // The list has to be present and empty, not absent, so its type is checked before its length.
    ASSERT_TRUE(pushes[0]->Get("AchievementTaskList")->isArray());
    EXPECT_EQ(pushes[0]->Get("AchievementTaskList")->Count(), 0);
}

TEST_F(GameServerTest, SavedRecordsComeBackAfterEnter) {
    WireClient a;
    std::string acc = EnterNew(a);
    // Thirty digits fit no integer type, so the same text coming back shows that gold is never
    // turned into a number that loses digits.
    Tree reply = Save(a, SampleAllInfo("123456789012345678901234567890", {3, 5}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Get("SaveTime")->toLong(), server->clock().Now());

    Tree task = NewMessage(UPDATETASK);
    Tree list = NewArray();
    // Task and map ids come from the loaded limits rather than being written out, so the test
    // still holds when the tables change.
    int32_t firstTask = *Limits().taskIds.begin();
    Tree t = NewObject();
    t->Set("ID", firstTask);
    t->Set("AccomplishNumber", 4);
    t->Set("State", 1);
    t->Set("Type", 1);
    list->Add(std::move(t));
    task->Set("AchievementTaskList", std::move(list));
    ASSERT_TRUE(a.Call(*task, UPDATETASK));

    Tree play = NewMessage(PLAYINFOUPDATE);
    Tree parkour = NewObject();
    Tree maps = NewArray();
    Tree m = NewObject();
    m->Set("id", *Limits().mapIds.begin());
    m->Set("pf", 1);
    maps->Add(std::move(m));
    parkour->Set("maplist", std::move(maps));
    // Each counter gets the same value, 2; the check after the second enter reads one of them
    // back.
    for (const char* k : {"maxmetre", "freenum", "relivenum", "relivetime", "adNumber",
                          "challengenLv", "challengenCp"})
        parkour->Set(k, 2);
    Tree wrap = NewObject();
    wrap->Set("parkour", std::move(parkour));
    play->Set("playInfo", std::move(wrap));
    ASSERT_TRUE(a.Call(*play, PLAYINFOUPDATE));

    // Asked for nothing: no pushes.
    std::vector<Tree> none;
    WireClient quiet;
    // The account now has all three records stored, so an empty list shows that the flags decide
    // what is pushed.
    EnterAs(quiet, acc, &none);
    EXPECT_TRUE(none.empty());

    std::vector<Tree> pushes;
    WireClient b;
    EnterAs(b, acc, &pushes, true, true, true);
    // The pushes come as base, task, play, and the indexes below depend on it. The size is
    // asserted because a shorter list would be read past its end.
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(MessageId(*pushes[0]), BASEINFO);
    // This refers into `pushes`, so it must not be used after the list is cleared further down.
    JsonData& rec = *pushes[0]->Get("allInfo");
    EXPECT_EQ(rec.Get("gold")->ToString(), "123456789012345678901234567890");
    EXPECT_EQ(rec.Get("CatAllDataList")->Count(), 2);
    // The cats were saved as {3, 5}; the second still being 5 shows that their order is kept.
    EXPECT_EQ(rec.Get("CatAllDataList")->At(1)->Get("CatId")->toInt(), 5);
    EXPECT_DOUBLE_EQ(rec.Get("ProfitSpeedUp")->toDouble(), 1.5);
    EXPECT_EQ(rec.Get("name")->ToString(), "Tester");
    EXPECT_EQ(MessageId(*pushes[1]), TASKINFO);
    EXPECT_EQ(pushes[1]->Get("AchievementTaskList")->At(0)->Get("AccomplishNumber")->toInt(), 4);
    EXPECT_EQ(MessageId(*pushes[2]), PLAYINFO);
    EXPECT_EQ(pushes[2]->Get("playInfo")->Get("parkour")->Get("maxmetre")->toInt(), 2);

    // A record saved without a name still comes back with one, as the game reads it always.
    Tree unnamed = SampleAllInfo("7", {1});
    // A missing name is filled in with an empty text, unlike a missing "Level", which gets the
    // whole record refused in the next test.
    unnamed->Remove("name");
    ASSERT_TRUE(Save(b, std::move(unnamed)));
    // Cleared so that the count below covers this enter alone.
    pushes.clear();
    WireClient c;
    EnterAs(c, acc, &pushes, true);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]->Get("allInfo")->Get("name")->ToString(), "");
    EXPECT_EQ(pushes[0]->Get("allInfo")->Get("gold")->ToString(), "7");
}

// Records out of range are refused and the stored one kept; records of the wrong shape cost
// the connection. Either way the database keeps the last good record.
TEST_F(GameServerTest, BadRecordsAreRefusedAndTheStoredOneKept) {
    WireClient a;
    std::string acc = EnterNew(a);
    // This is the good record that each case below must leave in place.
    ASSERT_TRUE(Save(a, SampleAllInfo("1000", {1})));

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. `drops` tells
        // the two outcomes apart: a refusal with a code, or a closed connection.
        void (*spoil)(JsonData&);
        bool drops;
    };
    // Each entry spoils a fresh, valid record of two cats. A text that is no proper amount, such
    // as "12abc", has the right type and is answered with a refusal. A number where text belongs,
    // or text where a list belongs, breaks the message shape and closes the connection.
    const Case cases[] = {
        {"negative gold", [](JsonData& r) { r.Set("gold", "-5"); }, false},
        {"gold not a number", [](JsonData& r) { r.Set("gold", "12abc"); }, false},
        {"empty gold", [](JsonData& r) { r.Set("gold", ""); }, false},
        {"cat outside the table",
         [](JsonData& r) { r.Get("CatAllDataList")->At(0)->Set("CatId", 999); }, false},
        {"two cats in one cell",
         [](JsonData& r) { r.Get("CatAllDataList")->At(1)->Set("Index", 0); }, false},
        {"more cats than cells",
         [](JsonData& r) {
             // Together with the two cats already there the list holds 14.
             for (int i = 0; i < 12; ++i) {
                 Tree c = NewObject();
                 c->Set("Guid", "77");
                 c->Set("Index", i);
                 c->Set("CatId", 1);
                 r.Get("CatAllDataList")->Add(std::move(c));
             }
         },
         false},
        {"missing key", [](JsonData& r) { r.Remove("Level"); }, false},
        {"gold as a number", [](JsonData& r) { r.Set("gold", 5); }, true},
        {"cat list as a text", [](JsonData& r) { r.Set("CatAllDataList", "x"); }, true},
        // The encoder writes an empty node as an empty record.
        {"an empty record where a cat belongs",
         [](JsonData& r) { r.Get("CatAllDataList")->Add(JsonData::Create()); }, false},
        {"a number where a cat belongs", [](JsonData& r) { r.Get("CatAllDataList")->Add(5); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own connection, since some of them end with it closed.
        WireClient w;
        EnterAs(w, acc);
        // The amount differs from the stored 1000, so a spoiled record that slipped through would
        // show in the gold.
        Tree rec = SampleAllInfo("999999", {1, 2});
        c.spoil(*rec);
        Tree msg = NewMessage(SAVEINFO);
        msg->Set("allInfo", std::move(rec));
        Tree reply = w.Call(*msg, SAVEINFO, nullptr, 1500);
        if (c.drops) {
            // Both checks are needed: a server that merely kept silent would also give no reply.
            EXPECT_FALSE(reply);
            EXPECT_TRUE(w.WaitClosed());
        } else {
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->Get("code")->toInt(), kCodeRecordRefused);
            // SaveTime marks a save that was stored, so a refusal must not carry it.
            EXPECT_FALSE(reply->Contains("SaveTime"));
        }
        EXPECT_EQ(StoredGold(acc), "1000");
    }
    // A null "allInfo" drops the connection too.
    WireClient w;
    EnterAs(w, acc);
    Tree msg = NewMessage(SAVEINFO);
    // The cast picks the overload of Set that takes a node; the key is then present with a null
    // value, which is not the same as a missing key.
    msg->Set("allInfo", static_cast<JsonData*>(nullptr));
    EXPECT_FALSE(w.Call(*msg, SAVEINFO, nullptr, 1000));
    EXPECT_EQ(StoredGold(acc), "1000");
}

// A connection that a newer enter of the same account replaced (a half-dead socket after a
// reconnect) cannot overwrite what the newer one saves.
TEST_F(GameServerTest, ASaveFromAReplacedConnectionIsRefused) {
    WireClient old;
    std::string acc = EnterNew(old);
    ASSERT_TRUE(Save(old, SampleAllInfo("1", {1})));
    WireClient fresh;
    // The old socket stays open. Entering again is what replaces it, so the server cannot rely on
    // a close to notice.
    EnterAs(fresh, acc);
    ASSERT_TRUE(Save(fresh, SampleAllInfo("500", {1, 2})));
    // The record is valid, as the first save with the same cat was. The refusal therefore comes
    // from the connection having been replaced, and it is answered rather than met with a close.
    Tree late = Save(old, SampleAllInfo("2", {1}));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Get("code")->toInt(), kCodeRecordRefused);
    EXPECT_EQ(StoredGold(acc), "500");
}

// Clients that send all their saves at once, and a request behind them: the answers come in
// the order asked, each save answered is stored, and each account ends with its last save and
// the name that came with it.
TEST_F(GameServerTest, PipelinedSavesOfManyClientsAreStoredAndAnsweredInOrder) {
    // That makes 180 saves and 12 sign-in requests, all sent before the first answer is read.
    constexpr int kClients = 12, kSaves = 15;
    std::vector<std::unique_ptr<WireClient>> clients;
    std::vector<std::string> accounts;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<WireClient>());
        accounts.push_back(EnterNew(*clients.back()));
    }
    for (int i = 0; i < kClients; ++i) {
        for (int n = 1; n <= kSaves; ++n) {
            // Each amount belongs to one client and one save: client 2's third save is 2003. A
            // save stored for the wrong account or out of order would be recognised by it.
            Tree rec = SampleAllInfo(std::to_string(1000 * i + n), {1, 2});
            rec->Set("name", "cat " + std::to_string(i) + "." + std::to_string(n));
            Tree msg = NewMessage(SAVEINFO);
            msg->Set("allInfo", std::move(rec));
            // Send does not wait for an answer as Call does, which is what lets the saves pile up
            // on the server.
            ASSERT_TRUE(clients[static_cast<size_t>(i)]->Send(*msg));
        }
        // This request waits behind the saves on the same connection, and its answer must not
        // overtake theirs.
        ASSERT_TRUE(clients[static_cast<size_t>(i)]->Send(*NewMessage(SIGNININFO)));
    }
    for (int i = 0; i < kClients; ++i) {
        std::vector<int> ids;
        // The bound is inclusive: 15 answers to saves and then one for the sign-in request.
        for (int n = 0; n <= kSaves; ++n) {
            Tree reply = clients[static_cast<size_t>(i)]->Receive();
            ASSERT_TRUE(reply) << "client " << i << ", answer " << n;
            ids.push_back(MessageId(*reply));
            if (n < kSaves) {
                EXPECT_TRUE(reply->Contains("SaveTime"));
            }
        }
        // Round brackets give 15 copies of the id; braces would make a list of just two numbers.
        std::vector<int> expected(kSaves, SAVEINFO);
        expected.push_back(SIGNININFO);
        EXPECT_EQ(ids, expected);
        // Client 2, for instance, must end at 2015. The database is read once the answers are in,
        // so an answered save has to be stored by then.
        EXPECT_EQ(StoredGold(accounts[static_cast<size_t>(i)]), std::to_string(1000 * i + kSaves));
        // The name is also looked up through the account, apart from the record, and has to come
        // from the same last save.
        EXPECT_EQ(Db()->NameOf(AccountId(accounts[static_cast<size_t>(i)])),
                  "cat " + std::to_string(i) + "." + std::to_string(kSaves));
    }
}

// ---- daily features -----------------------------------------------------------------------------

TEST_F(GameServerTest, SignInOncePerServerDayThroughTheCycle) {
    WireClient a;
    EnterNew(a);
    // Gives the day of the cycle and its status: 1 while the day can still be claimed, 2 once it
    // has been. EXPECT is used because ASSERT cannot return from a lambda that yields a value.
    auto info = [&] {
        Tree r = Call(a, SIGNININFO);
        EXPECT_TRUE(r);
        return std::make_pair(r->Get("SignInData")->Get("curIndex")->toInt(),
                              r->Get("SignInData")->Get("curStatus")->toInt());
    };
    const auto& days = Limits().signInDays;
    EXPECT_EQ(info(), std::make_pair(days[0], 1));
    // One turn more than the cycle has days, so the last turn must be back at the first day. With
    // seven days, turn 7 gives 7 % 7 = 0.
    for (size_t d = 0; d < days.size() + 1; ++d) {
        SCOPED_TRACE(d);
        int32_t day = days[d % days.size()];
        EXPECT_EQ(info(), std::make_pair(day, 1));
        Tree r = Call(a, SIGNIN);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Get("code")->toInt(), 0);
        EXPECT_EQ(r->Get("curIndex")->toInt(), day);
        // A second claim on the same day is refused and leaves the index where it is; the check
        // after it would show a skipped day.
        Tree again = Call(a, SIGNIN);
        EXPECT_EQ(again->Get("code")->toInt(), kCodeAlreadySignedIn);
        EXPECT_EQ(info(), std::make_pair(day, 2));
        // Moves the server clock on by one day in seconds, so no real waiting is needed.
        Advance(86400);
    }
}

TEST_F(GameServerTest, FreeSpinsPerDayAndWeightedDraws) {
    WireClient a;
    EnterNew(a);
    // Type 0 is a free turn and type 1 a paid one.
    auto spin = [&](int type, std::vector<Tree>* pushes = nullptr) {
        Tree msg = NewMessage(SPIN);
        msg->Set("type", type);
        return a.Call(*msg, SPIN, pushes);
    };
    int free = Limits().freeSpinsPerDay;
    // With no free turns the loop below would pass without testing anything.
    ASSERT_GT(free, 0);
    Tree info = Call(a, SPININFO);
    // The count is of free turns used, not left: it starts at 0 and rises by one with each.
    EXPECT_EQ(info->Get("spininfo")->Get("freecount")->toInt(), 0);
    EXPECT_EQ(info->Get("spininfo")->Get("type")->toInt(), 1);
    // Seconds until free turns are renewed, so more than zero and at most one day.
    int64_t toNext = info->Get("spininfo")->Get("freetime")->toLong();
    EXPECT_GT(toNext, 0);
    EXPECT_LE(toNext, 86400);
    for (int i = 0; i < free; ++i) {
        Tree r = spin(0);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Get("code")->toInt(), 0);
        EXPECT_EQ(r->Get("type")->toInt(), 0);
        // The push after a spin carries the new count.
        Tree push = a.Receive();
        ASSERT_TRUE(push);
        EXPECT_EQ(push->Get("spininfo")->Get("freecount")->toInt(), i + 1);
    }
    EXPECT_EQ(spin(0)->Get("code")->toInt(), kCodeNoFreeSpin);
    // Paid turns are not counted against the free ones; every prize is a wheel row, drawn
    // roughly by weight.
    std::map<int, int> seen;
    for (int i = 0; i < 150; ++i) {
        Tree r = spin(1);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Get("code")->toInt(), 0);
        seen[r->Get("spinId")->toInt()]++;
        // Takes the push that follows each spin off the connection, so that none is left waiting
        // for a later read.
        a.Receive();
    }
    int64_t total = 0;
    for (auto& [id, w] : Limits().spinWeights) total += w;
    for (auto& [id, w] : Limits().spinWeights) {
        // A row with a tenth of the weight is expected 15 times, and 4 * sqrt(15) + 3 allows about
        // 18 either way. The added 3 gives rare rows room, where the root alone is small. Looking
        // up a row that never came adds it with 0, so it is judged too.
        double expected = 150.0 * w / static_cast<double>(total);
        EXPECT_NEAR(seen[id], expected, 4 * std::sqrt(expected) + 3) << "row " << id;
    }
    for (auto& [id, n] : seen)
        EXPECT_TRUE(std::any_of(Limits().spinWeights.begin(), Limits().spinWeights.end(),
                                [&](auto& p) { return p.first == id; }));
    // A free turn works again the next day, after all of them had been used up.
    Advance(86400);
    EXPECT_EQ(spin(0)->Get("code")->toInt(), 0);
}

// ---- mail ---------------------------------------------------------------------------------------

TEST_F(GameServerTest, MailIsCreditedOnceAndOnlyToItsAccount) {
    WireClient a, b;
    std::string acc = EnterNew(a);
    std::string other = EnterNew(b);
    // The last argument is the diamonds, 5, to which the mail's 7 are added later.
    ASSERT_TRUE(Save(a, SampleAllInfo("1000", {1}, 5)));
    MailRow m;
    m.title = "Gift";
    m.text = "For you";
    // Twenty digits, more than 64 bits hold, so crediting has to add decimal text.
    m.gold = "99999999999999999999";
    m.diamond = 7;
    m.createTime = 1;
    // Mail is put straight into the database while the server runs, so the server has to look
    // there when the client asks.
    int64_t id = Db()->SendMail(AccountId(acc), m);
    // A copy without gold or diamonds: a mail with nothing to receive.
    MailRow plain = m;
    plain.gold.clear();
    plain.diamond = 0;
    int64_t plainId = Db()->SendMail(AccountId(acc), plain);

    std::vector<Tree> pushes;
    ASSERT_TRUE(Call(a, MAILCHECK, &pushes));
    ASSERT_EQ(pushes.size(), 1u);
    JsonData& list = *pushes[0]->Get("mailList");
    ASSERT_EQ(list.Count(), 2);
    // Newest first, so the mail sent first is at index 1. Both have the same creation time, so the
    // one sent later wins the tie.
    EXPECT_EQ(list.At(1)->Get("mailId")->toLong(), id);
    EXPECT_EQ(list.At(1)->Get("mailContex")->ToString(), "For you");
    EXPECT_EQ(list.At(1)->Get("state")->toInt(), 0);

    auto withId = [](int64_t mail) {
        Tree t = NewObject();
        t->Set("mailId", mail);
        return t;
    };
    // Sends one mail request for the given id and returns the reply that carries the same message
    // id.
    auto call = [&](WireClient& c, int msgId, int64_t mail, std::vector<Tree>* p = nullptr) {
        Tree msg = NewMessage(msgId);
        msg->Set("mailId", mail);
        return c.Call(*msg, msgId, p);
    };
    (void)withId;
    // Another account cannot touch it.
    EXPECT_EQ(call(b, MAILRECEIVE, id)->Get("code")->toInt(), kCodeNoSuchMail);
    // Another account gets the same code as for a mail that does not exist, so the reply does not
    // tell that it does.
    EXPECT_EQ(call(b, MAILDEL, id)->Get("code")->toInt(), kCodeNoSuchMail);

    pushes.clear();
    EXPECT_EQ(call(a, MAILREAD, id)->Get("code")->toInt(), 0);
    // After the reply the server pushes the changed mail, now in state 1 for read. It has to be
    // taken off before the next request.
    Tree one = a.Receive();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Get("mailInfo")->Get("state")->toInt(), 1);

    // The reply names the amounts, and the server adds them to the stored record itself, as the
    // database checks below show.
    Tree got = call(a, MAILRECEIVE, id);
    EXPECT_EQ(got->Get("code")->toInt(), 0);
    EXPECT_EQ(got->Get("gold")->ToString(), "99999999999999999999");
    EXPECT_EQ(got->Get("diamond")->toInt(), 7);
    a.Receive();  // MAILONE
    Tree twice = call(a, MAILRECEIVE, id);
    // The repeated request reports zero diamonds and empty gold, so a client that adds what the
    // reply says gains nothing.
    EXPECT_EQ(twice->Get("code")->toInt(), kCodeMailReceived);
    EXPECT_EQ(twice->Get("diamond")->toInt(), 0);
    EXPECT_EQ(twice->Get("gold")->ToString(), "");
    // 1000 + 99999999999999999999, credited once although the mail was asked for twice.
    EXPECT_EQ(StoredGold(acc), "100000000000000000999");
    auto rec = JsonExt::Parse(*Db()->LoadRecord(AccountId(acc), RecordKind::AllInfo));
    EXPECT_EQ(rec->Get("diamond")->toLong(), 12);

    // All-delete keeps nothing that is done; the plain mail was never read but has nothing
    // to receive, so it goes as well.
    pushes.clear();
    ASSERT_TRUE(Call(a, MAILALLDEL, &pushes));
    // The new list is pushed after the reply, so it is read separately.
    Tree after = a.Receive();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Get("mailList")->Count(), 0);
    // The plain mail is gone too, as its id is now unknown.
    EXPECT_EQ(call(a, MAILDEL, plainId)->Get("code")->toInt(), kCodeNoSuchMail);
}

TEST_F(GameServerTest, AllReceiveSumsAndCreditsEachMailOnce) {
    WireClient a;
    std::string acc = EnterNew(a);
    ASSERT_TRUE(Save(a, SampleAllInfo("10", {1}, 0)));
    for (int i = 1; i <= 3; ++i) {
        // The loop counter is the diamonds and a hundred times it the gold, which gives 1 + 2 + 3
        // = 6 and 100 + 200 + 300 = 600.
        MailRow m{0, 1, 0, i, std::to_string(i * 100), "t", "x"};
        Db()->SendMail(AccountId(acc), m);
    }
    Tree r = Call(a, MAILALLREC);
    EXPECT_EQ(r->Get("gold")->ToString(), "600");
    EXPECT_EQ(r->Get("diamond")->toInt(), 6);
    a.Receive();
    // With nothing left to receive, gold is an empty text rather than "0".
    Tree again = Call(a, MAILALLREC);
    EXPECT_EQ(again->Get("gold")->ToString(), "");
    EXPECT_EQ(again->Get("diamond")->toInt(), 0);
    // 10 + 600, read after the second request, so a second crediting would show here.
    EXPECT_EQ(StoredGold(acc), "610");
}

// ---- offline profit and ranks -------------------------------------------------------------------

TEST_F(GameServerTest, OfflineProfitFollowsTheServerClockOnce) {
    WireClient a;
    std::string acc = EnterNew(a);
    ASSERT_TRUE(Save(a, SampleAllInfo("0", {2, 4})));
    // The server notes the leaving when it handles the close, on its own thread.
    auto leave = [&](WireClient& c) {
        // Closes and then polls for up to three seconds. Moving the clock before the server has
        // noted the leaving would put the leaving after the jump, and the 600 seconds would be
        // missing from the time away.
        c.Close();
        for (int i = 0; i < 300 && server->openConnections() > 0; ++i) usleep(10000);
        ASSERT_EQ(server->openConnections(), 0);
    };
    leave(a);
    Advance(600);
    WireClient b;
    EnterAs(b, acc);
    // The client's own idea of the time away goes into the message, to show that it has no effect
    // on the pay.
    auto claim = [&](int64_t clientTime) {
        Tree msg = NewMessage(OFFLINEPROFIT);
        msg->Set("catid", 0);
        Tree cats = NewArray();
        cats->Add(2);
        cats->Add(4);
        msg->Set("catlist", std::move(cats));
        msg->Set("time", clientTime);
        return b.Call(*msg, OFFLINEPROFIT);
    };
    // Gold per second is looked up by cat id, and the rates of the cats in the list are added up.
    int64_t perSecond = Limits().goldPerSecond[2] + Limits().goldPerSecond[4];
    // The client's own counter claims a day; the server pays for what it saw.
    Tree r = claim(86400);
    ASSERT_TRUE(r);
    int64_t away = r->Get("checktime")->toLong();
    // The clock was moved by 600 and real time keeps running on top, so two seconds of slack are
    // allowed.
    EXPECT_GE(away, 600);
    EXPECT_LE(away, 602);
    // Computed from the time the server reported, so the slack above cannot upset the amount.
    EXPECT_EQ(r->Get("allgold")->ToString(), std::to_string(perSecond * away));
    Tree twice = claim(86400);
    // A claim starts the count afresh, so right after it there are at most the few seconds the
    // test itself took.
    EXPECT_LE(twice->Get("checktime")->toLong(), 2);
    // Away longer than the cap: paid up to the cap, the whole time reported.
    leave(b);
    // Far beyond the cap of 3600 seconds: the gold stops there, while the reported time still
    // shows the full 10000.
    Advance(10000);
    WireClient c;
    EnterAs(c, acc);
    Tree msg = NewMessage(OFFLINEPROFIT);
    Tree cats = NewArray();
    cats->Add(2);
    // This claim gives neither a cat id nor a time of its own and is paid all the same.
    msg->Set("catlist", std::move(cats));
    Tree capped = c.Call(*msg, OFFLINEPROFIT);
    EXPECT_GE(capped->Get("checktime")->toLong(), 10000);
    EXPECT_EQ(capped->Get("allgold")->ToString(), std::to_string(Limits().goldPerSecond[2] * 3600));
}

TEST_F(GameServerTest, OfflineProfitTakesAFullBoardAndNotOneCatMore) {
    WireClient a;
    EnterNew(a);
    // The client stays connected and has saved no record, yet the time since its enter counts.
    Advance(100);
    auto claim = [&](int cats) {
        Tree msg = NewMessage(OFFLINEPROFIT);
        Tree list = NewArray();
        // All cats share id 2, so the pay is simply its rate times the number of cats times the
        // seconds.
        for (int i = 0; i < cats; ++i) list->Add(2);
        msg->Set("catlist", std::move(list));
        return a.Call(*msg, OFFLINEPROFIT);
    };
    const int cells = Limits().boardCells;
    // The oversized claim has to come first: had it started the count afresh, the full board would
    // be paid for about zero seconds instead of 100.
    Tree over = claim(cells + 1);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->Get("code")->toInt(), kCodeBadRequest);
    // The refused claim took nothing: the full board is paid for the whole time away.
    Tree full = claim(cells);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->Get("code")->toInt(), 0);
    const int64_t away = full->Get("checktime")->toLong();
    EXPECT_GE(away, 100);
    EXPECT_EQ(full->Get("allgold")->ToString(),
              std::to_string(Limits().goldPerSecond[2] * cells * away));
}

// The draw on the rules themselves with a chosen random source: each wheel row owns the draws
// from the sum of the weights before it up to, not including, the sum with its own.
TEST(SpinDrawTest, EveryRowOwnsExactlyItsRangeOfDraws) {
    // The rules run without a server or a socket, on a database that exists in memory only.
    auto store = OpenSqliteStore(":memory:");
    ServerClock clock;
    uint64_t next = 0;
    RulesSettings settings;
    // The source is tied to `next` by reference, so setting that variable before a spin fixes its
    // draw.
    settings.random = [&] { return next; };
    GameRules rules(*store, Limits(), clock, settings);
    GameSession s;
    s.peer = "127.0.0.1:1";
    std::vector<Tree> out;
    // A spin needs a session that has entered. The empty name creates an account and the zero
    // flags ask for no records.
    Tree enter = NewMessage(ENTER_GAME);
    enter->Set("acc", "");
    for (const char* k : {"baseinfo", "taskinfo", "playinfo"}) enter->Set(k, 0);
    ASSERT_TRUE(rules.Handle(s, *enter, out).ok());
    auto draw = [&](uint64_t r) {
        next = r;
        // Emptied so that the first entry is the reply to this very spin. Turns are paid ones, as
        // the daily limit on free turns would end the test early.
        out.clear();
        Tree msg = NewMessage(SPIN);
        msg->Set("type", 1);
        EXPECT_TRUE(rules.Handle(s, *msg, out).ok());
        return out.at(0)->Get("spinId")->toInt();
    };
    const auto& rows = Limits().spinWeights;
    ASSERT_GE(rows.size(), 2u);
    uint64_t total = 0;
    // Rows with a weight of zero or less own no draws and count as nothing here, in step with the
    // loop below that skips them.
    for (auto& [id, w] : rows) total += static_cast<uint64_t>(std::max(w, 0));
    uint64_t start = 0;
    for (auto& [id, w] : rows) {
        if (w <= 0) continue;
        // With weights 3 and 2 the first row owns draws 0 to 2 and the second 3 to 4. Testing both
        // ends of each range catches a limit that is off by one.
        EXPECT_EQ(draw(start), id) << "first draw of row " << id;
        EXPECT_EQ(draw(start + static_cast<uint64_t>(w) - 1), id) << "last draw of row " << id;
        start += static_cast<uint64_t>(w);
    }
    // The ranges together cover the wheel with no gap or overlap.
    EXPECT_EQ(start, total);
    // The source's whole range folds onto the wheel: a draw of `total` is the first row again.
    EXPECT_EQ(draw(total), rows.front().first);
}

TEST_F(GameServerTest, RankListsOrderPlayersAndShowTheirOwnPlace) {
    // Reports the first `maps` ids of the table as played, along with a challenge level and
    // checkpoint. The remaining counters are needed in the message but do not matter to these
    // lists, so they are 0.
    auto play = [&](WireClient& c, int maps, int lv, int cp) {
        Tree msg = NewMessage(PLAYINFOUPDATE);
        Tree p = NewObject();
        Tree list = NewArray();
        int n = 0;
        for (int32_t id : Limits().mapIds) {
            if (n++ >= maps) break;
            Tree m = NewObject();
            m->Set("id", id);
            m->Set("pf", 0);
            list->Add(std::move(m));
        }
        p->Set("maplist", std::move(list));
        for (const char* k : {"maxmetre", "freenum", "relivenum", "relivetime", "adNumber"})
            p->Set(k, 0);
        p->Set("challengenLv", lv);
        p->Set("challengenCp", cp);
        Tree w = NewObject();
        w->Set("parkour", std::move(p));
        msg->Set("playInfo", std::move(w));
        ASSERT_TRUE(c.Call(*msg, PLAYINFOUPDATE));
    };
    WireClient a, b, c;
    EnterNew(a);
    EnterNew(b);
    EnterNew(c);
    // Both reach challenge level 5, so the checkpoint, 1 against 3, has to settle their order.
    play(a, 2, 5, 1);
    play(b, 4, 5, 3);
    ASSERT_TRUE(Save(b, SampleAllInfo("1", {1})));  // named "Tester"
    auto rank = [&](WireClient& w, int type) {
        Tree msg = NewMessage(MAPRNAKLIST);
        msg->Set("type", type);
        return w.Call(*msg, MAPRNAKLIST);
    };
    // Keeps the first four map ids in table order, so the tables need at least four maps: ids[3]
    // is the last one `b` played and ids[1] the last of `a`.
    int32_t ids[4];
    int n = 0;
    for (int32_t id : Limits().mapIds) {
        if (n < 4) ids[n++] = id;
    }
    // Type 1 ranks by maps, and the number shown is the id of the furthest map, not how many were
    // played.
    Tree maps = rank(a, 1);
    ASSERT_EQ(maps->Get("ranklist")->Count(), 2);  // c has not played
    EXPECT_EQ(maps->Get("ranklist")->At(0)->Get("name")->ToString(), "Tester");
    EXPECT_EQ(maps->Get("ranklist")->At(0)->Get("num")->toInt(), ids[3]);
    EXPECT_EQ(maps->Get("selfinfo")->Get("rank")->toInt(), 2);
    EXPECT_EQ(maps->Get("selfinfo")->Get("num")->toInt(), ids[1]);
    // Type 3 ranks by challenge: at equal levels the higher checkpoint comes first.
    Tree cg = rank(a, 3);
    EXPECT_EQ(cg->Get("ranklist")->At(0)->Get("cgCp")->toInt(), 3);
    EXPECT_EQ(cg->Get("selfinfo")->Get("rank")->toInt(), 2);
    // A player without a record is answered too, with place 0 standing for no place.
    Tree none = rank(c, 3);
    EXPECT_EQ(none->Get("selfinfo")->Get("rank")->toInt(), 0);
    EXPECT_EQ(none->Get("selfinfo")->Get("num")->toInt(), 0);

    // CLEAR forgets the records and the rank, and a later enter gets no record back.
    ASSERT_TRUE(b.Send(*NewMessage(CLEAR)));
    EXPECT_EQ(rank(b, 1)->Get("selfinfo")->Get("rank")->toInt(), 0);
    // `a` moves up from second to first, so the list is made from the current records.
    EXPECT_EQ(rank(a, 1)->Get("selfinfo")->Get("rank")->toInt(), 1);
}

// ---- bad connections ----------------------------------------------------------------------------

TEST_F(GameServerTest, WrongKeysAndMessagesBeforeEnterLoseTheConnection) {
    // The change is made to a copy, as the second client below still needs the right keys.
    VersionKeys wrong = keys;
    wrong.sa1[3] ^= 0x55;
    wrong.sa1[0] ^= 0x01;
    WireClient w;
    ASSERT_TRUE(w.Connect("127.0.0.1", keys.port));
    w.UseKeys(wrong);
    // The server cannot make sense of a message under other keys, so the client is left without a
    // reply.
    EXPECT_FALSE(w.Call(*EnterRequest(""), ENTER_GAME, nullptr, 1000));

    WireClient early;
    ASSERT_TRUE(early.Connect("127.0.0.1", keys.port));
    early.UseKeys(keys);
    Tree save = NewMessage(SAVEINFO);
    save->Set("allInfo", SampleAllInfo("1", {1}));
    // The keys are right this time; the save fails because no account was entered on the
    // connection.
    EXPECT_FALSE(early.Call(*save, SAVEINFO, nullptr, 1000));
    // Neither attempt may leave an account behind.
    EXPECT_EQ(Db()->CountRows("accounts"), 0);
}

}  // namespace
}  // namespace catsrv::test
