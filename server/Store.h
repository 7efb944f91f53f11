// Where catserver keeps accounts, records, mail, ranks, statistics and issued keys. Two
// implementations (SQLite, PostgreSQL) behind one interface; the game rules never see which.
// Every change that must happen once (a mail credited, a sign-in per day, a free spin, an
// offline claim) is a conditional update or a transaction, so several processes on one
// database stay correct. Each thread uses its own Store object.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/Errors.h"

namespace catsrv {

enum class RecordKind { AllInfo, Tasks, PlayInfo };

struct MailRow {
    int64_t id = 0;
    int64_t createTime = 0;
    int32_t state = 0;  // 0 unread, 1 read, 2 attachments received
    int32_t diamond = 0;
    std::string gold;  // decimal text, empty for none
    std::string title;
    std::string text;
};

struct RankRow {
    int64_t account = 0;
    std::string name;
    int32_t num = 0;
    int32_t cgCp = 0;
};

struct SignInRow {
    int32_t count = 0;  // days taken so far, over all cycles
    int64_t day = -1;   // server day of the last take
};

struct SpinRow {
    int64_t day = -1;
    int32_t used = 0;
};

struct KeyPair {
    std::string sa1;  // 32 hex digits each: client-to-server and server-to-client keys
    std::string sa2;
};

struct LaunchLogRow {
    std::string ver, device, name, stack, peer;
    int32_t cid = 0;
};

struct StatRow {
    std::string event, did, os, other, peer;
};

// What the operator's console shows of an account; never its name or hash.
struct AccountRow {
    int64_t id = 0;
    std::string tag;   // the short id the logs show
    std::string name;  // the player's name from the saved record
    int64_t created = 0, lastSeen = 0;
    int32_t signInCount = 0;
    int64_t signInDay = -1;
};

struct StatCount {
    std::string event;
    int64_t bucket = 0;  // start of the time bucket, server seconds
    int64_t count = 0;
};

// Rewrites a stored player record to add a mail's gold and diamonds; returns the new JSON
// text, or nothing to leave it as it is (no record stored, or one that no longer reads).
using CreditFn = std::function<std::optional<std::string>(
    const std::string& allInfo, const std::string& gold, int32_t diamond)>;

// A write failed for want of space (SQLITE_FULL, PostgreSQL's disk_full). Reads still work,
// and writes do again once there is space.
struct StoreFull : StoreError {
    using StoreError::StoreError;
};

class Store;

// One write of the stores' group commits: a record, or one of the small writes of a player that
// share the records' commits (a new account, an enter, the last-seen time, an offline claim, or
// any other through `call`).
struct SaveJob {
    enum class Op { Record, NewAccount, Enter, Touch, ClaimOffline, Call };
    // Record: its account; Enter: 0 makes the account named by `hash` first (and sets it here).
    int64_t account = 0;
    RecordKind kind = RecordKind::AllInfo;
    std::string json;
    std::optional<std::string> name;  // AllInfo only: the rank lists' name
    int64_t session = 0;  // Record: the session it belongs to (0: any); Enter: the one started
    Op op = Op::Record;
    int64_t now = 0;        // every write but a record
    std::string hash, tag;  // NewAccount and Enter: the name's hash; Enter: the short id
    // PlayInfo records: the ranks they set (highest map, challenge level and stage), stored with
    // the record only when the row takes it.
    std::optional<std::array<int32_t, 3>> ranks;
    // Call: any other write, through the committing store's methods (not those above, which
    // group themselves); it sets `saved` and what it answers.
    std::function<void(Store& committing, SaveJob& job)> call;
    // Set by the store: whether the row took the write, what it answered (NewAccount: the
    // account; ClaimOffline: the seconds claimed), or why it failed.
    bool saved = false;
    int64_t result = 0;
    std::vector<MailRow> mails;  // the mail a Call received
    std::exception_ptr error;
};

// A write through the committing store's own methods (Op::Call).
SaveJob CallJob(std::function<void(Store& committing, SaveJob& job)> call);

class Store {
public:
    virtual ~Store() = default;

    // ---- accounts (by the SHA-256 hex of the account name) ------------------------------
    virtual std::optional<int64_t> FindAccount(const std::string& nameHash) = 0;
    // The small writes of a player share the commits of the saves instead of flushing alone.
    int64_t CreateAccount(const std::string& nameHash, int64_t now);
    // Adds the time since the account was last seen to its unclaimed offline time and starts
    // a new session of the account; returns the session's number (1, 2, ...). `tag` is the
    // short id the logs show (the first characters of the name), kept from the first enter on
    // so an operator can go from a log line to the account.
    int64_t Enter(int64_t account, int64_t now, const std::string& tag);
    void Touch(int64_t account, int64_t now);
    // The account's latest session number, without starting one.
    virtual int64_t SessionOf(int64_t account) = 0;
    // Takes the unclaimed offline time plus the time since last seen, once: returns seconds.
    int64_t ClaimOffline(int64_t account, int64_t now);
    virtual std::vector<int64_t> AllAccounts() = 0;

    // ---- records (canonical JSON text) ----------------------------------------------------
    virtual std::optional<std::string> LoadRecord(int64_t account, RecordKind kind) = 0;
    // With a session number, only while that session is the account's latest: a connection
    // that a newer enter replaced cannot overwrite what the newer one saved. False when refused.
    // A player record's `name`, when given, becomes the rank lists' name in the same write.
    // Returns once the save is durable; saves of several threads share one commit.
    virtual bool SaveRecord(int64_t account, RecordKind kind, const std::string& json,
                            int64_t session = 0,
                            const std::optional<std::string>& name = std::nullopt) = 0;
    // Stores saves in one transaction (that of every write queued with them), with one durable
    // flush, and returns once it has ended. Never throws: a save that failed gets its `error`,
    // and when the transaction fails every save of it gets one.
    virtual void SaveAll(const std::vector<SaveJob*>& group) = 0;
    virtual void SetName(int64_t account, const std::string& name) = 0;
    // type 1: highest map level; type 3: challenge level and stage.
    virtual void SetRank(int64_t account, int type, int32_t num, int32_t cgCp) = 0;
    virtual std::vector<RankRow> TopRanks(int type, int limit) = 0;
    // Place (from 1) and entry of the account, or nothing when it is not ranked.
    virtual std::optional<std::pair<int32_t, RankRow>> RankOf(int64_t account, int type) = 0;
    virtual std::string NameOf(int64_t account) = 0;
    // Forgets the account's records and rank; mail, sign-in and spin counts stay.
    virtual void ClearAccount(int64_t account) = 0;

    // ---- daily features -----------------------------------------------------------------------
    virtual SignInRow GetSignIn(int64_t account) = 0;
    // False when the account already signed in on `today` (by any process).
    virtual bool TakeSignIn(int64_t account, int64_t today) = 0;
    virtual SpinRow GetSpin(int64_t account) = 0;
    // False when `maxFree` free turns were used on `today` already.
    virtual bool UseFreeSpin(int64_t account, int64_t today, int32_t maxFree) = 0;

    // ---- mail ---------------------------------------------------------------------------------
    virtual std::vector<MailRow> ListMail(int64_t account, int limit) = 0;
    virtual std::optional<MailRow> GetMail(int64_t account, int64_t mailId) = 0;
    virtual bool MarkMailRead(int64_t account, int64_t mailId) = 0;
    // Marks the mail received and credits the stored record in one transaction; nothing
    // when it does not exist, belongs to another account or was received before.
    virtual std::optional<MailRow> ReceiveMail(int64_t account, int64_t mailId,
                                               const CreditFn& credit) = 0;
    virtual std::vector<MailRow> ReceiveAllMail(int64_t account, const CreditFn& credit) = 0;
    virtual bool DeleteMail(int64_t account, int64_t mailId) = 0;
    // Deletes the mails with nothing left to receive; returns how many.
    virtual int DeleteAllMail(int64_t account) = 0;
    virtual int64_t SendMail(int64_t account, const MailRow& mail) = 0;

    // ---- launch server and statistics ------------------------------------------------------
    virtual void AddKeys(const KeyPair& keys, int first, int64_t now) = 0;
    // Most recent first; `first` is the first client-to-server key byte.
    virtual std::vector<KeyPair> FindKeys(int first, int limit) = 0;
    // Forgets key pairs handed out before `before`; returns how many.
    virtual int64_t PruneKeys(int64_t before) = 0;
    virtual void AddLaunchLog(const LaunchLogRow& row, int64_t now) = 0;
    virtual void AddStat(const StatRow& row, int64_t now) = 0;
    virtual int64_t CountRows(const std::string& table) = 0;  // for tests and the bench

    // ---- operators -----------------------------------------------------------------------------
    virtual std::vector<AccountRow> FindByTag(const std::string& tag, int limit) = 0;
    virtual std::optional<AccountRow> GetAccount(int64_t account) = 0;
    // Statistics rows since `since`, counted by event and by `bucketSeconds`.
    virtual std::vector<StatCount> StatCounts(int64_t since, int64_t bucketSeconds) = 0;

protected:
    // Runs `job` in the transaction of the next group commit; rethrows its error. Whether the
    // row took it.
    virtual bool Grouped(SaveJob& job) = 0;
};

// "postgresql://..." opens PostgreSQL; anything else is a SQLite file path (":memory:" for
// an in-memory database). Creates the schema when missing. Throws with a clear reason.
std::unique_ptr<Store> OpenStore(const std::string& address);

// For the stores: the tables both keep, in one dialect's words for a row id the database makes
// (`serialKey`) and for a 64-bit number (`bigInt`), so the two cannot drift apart.
// `addTag` adds the short id column to a database made before it existed ("" when the store
// does that itself).
std::string StoreSchema(std::string_view serialKey, std::string_view bigInt,
                        std::string_view addTag);
// Ranks come from `rank_counts`, the number of ranked accounts per result of each list, which a
// trigger on the accounts' rank columns keeps in step (any process, any statement, the same
// transaction). A place is one more than the players with a better result: a sum over the
// distinct results, never a count over the accounts.
// The table (in the dialect's words for a 64-bit number).
std::string RankCountsTable(std::string_view bigInt);
// The trigger's one statement: moves the row's old results out of the counts and its new ones
// in, in key order so concurrent moves lock buckets in one order.
const char* RankCountsMove();
// Fills the counts from the accounts, for a database made before the table existed.
const char* RankCountsFill();
// The accounts column that holds a kind of record.
const char* RecordColumn(RecordKind kind);
std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
std::unique_ptr<Store> OpenPgStore(const std::string& url);

}  // namespace catsrv
