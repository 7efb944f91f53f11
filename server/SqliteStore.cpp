// SQLite storage: one connection per Store, WAL with every commit synced, prepared statements
// only. Writers of one process take a shared lock first, so threads queue in the process instead
// of spinning on SQLITE_BUSY; other processes on the same file are covered by the busy timeout.
// Saves and the small per-player writes of all threads share group commits (GroupCommit.h), so
// one log sync covers many of them.
// Sections: schema and write locks, statements, store, opening.

#include <sqlite3.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "server/GroupCommit.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Random.h"
#include "server/Store.h"

namespace catsrv {

namespace {

// ---- schema and write locks ---------------------------------------------------------------------

const std::string kSchema = StoreSchema("INTEGER PRIMARY KEY AUTOINCREMENT", "INTEGER", "");

// Every in-memory database is a database of its own: it shares no lock and no commit group.
bool InMemory(const std::string& path) {
    // SQLite gives each connection opened on either of these names a private database, so a second
    // connection (another store's or a checkpointer's) would see different data.
    return path.empty() || path == ":memory:";
}

// Copies the log into the database file on a thread of its own, so that no save waits for a
// checkpoint's writes and syncs. A commit that leaves the log long wakes it.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& path) {
        // No SQLITE_OPEN_CREATE here: the store has already opened and set up the file when it
        // asks for a checkpointer. NOMUTEX holds because just the checkpointer's thread uses this
        // connection once the constructor is done.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            // A failed open can still leave a handle that has to be closed, and the destructor
            // does not run after a constructor throws. Closing a null handle does nothing.
            sqlite3_close(m_db);
            throw StoreError("cannot open the SQLite database " + path + ": " + why);
        }
        sqlite3_busy_timeout(m_db, 10000);
        // The setting belongs to a connection, so the one made by the store does not carry over to
        // this one.
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        // Started last, since Run uses the connection as soon as a commit wakes it.
        m_thread = std::thread([this] { Run(); });
    }
    ~Checkpointer() {
        {
            // Set under the mutex, so the thread cannot test the flag, miss the change and then
            // sleep through the notification.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        // Waits for a checkpoint in progress to end; closing the connection before the join would
        // take it from under Run.
        m_thread.join();
        sqlite3_close(m_db);
    }
    static constexpr int kLogPages = 1000;  // SQLite's own default threshold
    // SQLite calls this on the committing thread right after a commit. `pages` is the length of
    // the whole log, not of that commit: at 999 nothing happens, at 1000 the thread is woken. It
    // just sets a flag, so the commit pays for no copying.
    static int OnCommit(void* self, sqlite3*, const char*, int pages) {
        if (pages >= kLogPages) {
            auto* c = static_cast<Checkpointer*>(self);
            {
                std::lock_guard lock(c->m_mutex);
                c->m_pending = true;
            }
            c->m_wake.notify_one();
        }
        // Any other code would come back as an error from the statement that committed, although
        // its data is already in the log.
        return SQLITE_OK;
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // The flag outlives the notification, so a commit made during a checkpoint is seen
            // here without waiting. Several commits in that time collapse into one further round.
            m_wake.wait(lock, [this] { return m_pending || m_stop; });
            // Stopping wins over a pending checkpoint; what is left in the log stays valid there
            // and is read from it.
            if (m_stop) return;
            // Cleared before the checkpoint, not after: a commit that arrives meanwhile sets it
            // again and gets its own round.
            m_pending = false;
            // OnCommit needs this mutex, so holding it through the checkpoint would make
            // committing threads wait for the disk.
            lock.unlock();
            // Passive: writers and readers go on meanwhile; what it cannot copy yet waits for
            // the next wake.
            int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                               nullptr);
            // Busy is no failure here: the log stays long, so the next commit past the threshold
            // asks again.
            if (rc != SQLITE_OK && rc != SQLITE_BUSY)
                Warn("sqlite checkpoint: {}", sqlite3_errmsg(m_db));
            lock.lock();
        }
    }

    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Both are guarded by m_mutex.
    bool m_pending = false, m_stop = false;
    std::thread m_thread;
};

// The process's writers of one file, the group their saves are committed in, and the
// checkpointer they share (alive while a store of the file is).
struct FileWriters {
    // Held by every write outside a group and by a whole group commit. The store's constructor
    // takes it before checkpointerGuard, so code that needs both must keep that order.
    std::mutex write;
    GroupCommit saves;
    std::mutex checkpointerGuard;
    // Weak, because this struct stays in WritersFor's map for the life of the process. The stores
    // hold the owning pointers, so the thread ends with the last of them and a later open starts a
    // new one.
    std::weak_ptr<Checkpointer> checkpointer;

    std::shared_ptr<Checkpointer> Checkpoints(const std::string& path) {
        // Held while the checkpointer is built, so two stores that open together end up with one
        // thread and not two.
        std::lock_guard lock(checkpointerGuard);
        std::shared_ptr<Checkpointer> c = checkpointer.lock();
        if (!c) {
            c = std::make_shared<Checkpointer>(path);
            checkpointer = c;
        }
        return c;
    }
};

// Entries are not removed, so the reference stays good for as long as a store may keep it. The key
// is the path text as given: stores meant to share a lock and a commit group must use the same
// spelling of the path.
FileWriters& WritersFor(const std::string& path) {
    static std::mutex guard;
    static std::map<std::string, std::unique_ptr<FileWriters>> files;
    std::lock_guard lock(guard);
    auto& w = files[path];
    if (!w) w = std::make_unique<FileWriters>();
    return *w;
}

// ---- statements ---------------------------------------------------------------------------------

class SqliteStore;

// A prepared statement, reset after each use.
class Stmt {
public:
    // Borrows a statement that the store's cache owns. Two live Stmt objects with the same SQL
    // text would share one sqlite3_stmt and its bindings, so the first must go out of scope before
    // the text is prepared again. A copy would also reset it twice; Prep's result is built in
    // place.
    Stmt(sqlite3* db, sqlite3_stmt* s) : m_db(db), m_s(s) {}
    ~Stmt() {
        // A statement left on a row keeps its read open, which would hold back checkpoints and
        // block some later statements. The reset's result is the error Step has already thrown, so
        // it is ignored.
        sqlite3_reset(m_s);
        sqlite3_clear_bindings(m_s);
    }
    // Placeholders are filled in call order, starting at 1, so the chain of Bind calls must follow
    // the order of the question marks in the SQL.
    Stmt& Bind(int64_t v) {
        Check(sqlite3_bind_int64(m_s, ++m_n, v));
        return *this;
    }
    Stmt& Bind(const std::string& v) {
        Check(
            sqlite3_bind_text(m_s, ++m_n, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is ready.
    bool Step() {
        int rc = sqlite3_step(m_s);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Metrics::instance().StorageFailed();
        // The low byte is the primary result code; extended codes carry detail above it. A full
        // disk gets its own exception type so that callers can tell it from other failures.
        if ((rc & 0xFF) == SQLITE_FULL)
            throw StoreFull(std::string("sqlite: ") + sqlite3_errmsg(m_db));
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(m_db));
    }
    // Steps to the end and drops any rows; a write counts as finished once this returns.
    void Run() {
        while (Step()) {
        }
    }
    // A NULL reads as 0; use IsNull where the difference matters.
    int64_t Int(int col) { return sqlite3_column_int64(m_s, col); }
    bool IsNull(int col) { return sqlite3_column_type(m_s, col) == SQLITE_NULL; }
    std::string Text(int col) {
        // The text is fetched before its length, because the fetch may convert the value and
        // change the byte count. NULL becomes an empty string.
        const unsigned char* p = sqlite3_column_text(m_s, col);
        int n = sqlite3_column_bytes(m_s, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
                 : std::string();
    }
    // Belongs to the connection, not to this statement: read it before the next write. It counts
    // rows matched by the WHERE even if their values stay the same, and leaves out rows changed by
    // triggers.
    int Changes() { return sqlite3_changes(m_db); }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) {
            Metrics::instance().StorageFailed();
            throw StoreError(std::string("sqlite bind: ") + sqlite3_errmsg(m_db));
        }
    }
    sqlite3* m_db;
    sqlite3_stmt* m_s;
    int m_n = 0;
};

// ---- store --------------------------------------------------------------------------------------

class SqliteStore final : public Store {
public:
    // The initializers follow the declaration order of the members: m_writers refers to m_own or
    // the shared entry, and m_write to the mutex inside m_writers.
    explicit SqliteStore(const std::string& path)
        : m_path(path),
          m_own(InMemory(path) ? std::make_unique<FileWriters>() : nullptr),
          m_writers(m_own ? *m_own : WritersFor(path)),
          m_write(m_writers.write) {
        int rc = sqlite3_open_v2(path.c_str(), &m_db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw StoreError("cannot open the SQLite database " + path + ": " + why);
        }
        sqlite3_busy_timeout(m_db, 10000);
        // Threads that open the same file together set it up one after another; the later ones
        // find the work done.
        std::lock_guard lock(m_write);
        Exec("PRAGMA journal_mode=WAL");
        // Every commit syncs the log: an acknowledged save survives a power cut.
        Exec("PRAGMA synchronous=FULL");
        // SQLite leaves foreign keys off by default and keeps the setting per connection. It is
        // ignored inside a transaction, so it is set before any begins.
        Exec("PRAGMA foreign_keys=ON");
        // On a new file there is no accounts table yet, so this does nothing and the schema makes
        // the table. AddRankCounts comes last because its trigger needs that table.
        AddTagColumn();
        Exec(kSchema.c_str());
        AddRankCounts();
        if (!m_own) {
            m_checkpointer = m_writers.Checkpoints(path);
            // Installing a hook replaces SQLite's automatic checkpoint, which would run on the
            // committing thread. The hook gets a raw pointer; m_checkpointer keeps the object
            // alive until the connection is closed.
            sqlite3_wal_hook(m_db, &Checkpointer::OnCommit, m_checkpointer.get());
        }
    }
    ~SqliteStore() override {
        // sqlite3_close refuses while statements remain unfinalized and would leave the connection
        // open.
        for (auto& [sql, s] : m_stmts) sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    std::optional<int64_t> FindAccount(const std::string& nameHash) override {
        Stmt s = Prep("SELECT id, acc_hash FROM accounts WHERE acc_hash = ?");
        s.Bind(nameHash);
        if (!s.Step()) return std::nullopt;
        int64_t id = s.Int(0);
        std::string stored = s.Text(1);
        // The query has already matched the hash; the stored text is compared once more here, and
        // a mismatch is answered like an unknown account.
        if (!ConstantTimeEquals(stored, nameHash)) return std::nullopt;
        return id;
    }
    // Answers 0 for an unknown account. SaveRow reads session 0 as "do not check", so a caller
    // passing this on must treat 0 separately.
    int64_t SessionOf(int64_t account) override {
        Stmt s = Prep("SELECT session FROM accounts WHERE id = ?");
        s.Bind(account);
        return s.Step() ? s.Int(0) : 0;
    }
    std::vector<int64_t> AllAccounts() override {
        std::vector<int64_t> out;
        Stmt s = Prep("SELECT id FROM accounts ORDER BY id");
        while (s.Step()) out.push_back(s.Int(0));
        return out;
    }

    std::optional<std::string> LoadRecord(int64_t account, RecordKind kind) override {
        // A column name cannot be a bound parameter, so it is part of the text and each column
        // gets its own cached statement.
        Stmt s = Prep(std::string("SELECT ") + RecordColumn(kind) + " FROM accounts WHERE id = ?");
        s.Bind(account);
        // A missing account and a record that was not yet saved give the same answer; an empty
        // text is returned as a record.
        if (!s.Step() || s.IsNull(0)) return std::nullopt;
        return s.Text(0);
    }
    bool SaveRecord(int64_t account, RecordKind kind, const std::string& json, int64_t session,
                    const std::optional<std::string>& name) override {
        // The group works on a pointer to this job in the caller's frame. Whichever store's
        // function is called writes the whole group through its own connection.
        SaveJob job{account, kind, json, name, session};
        return m_writers.saves.Save(job, [this](const std::vector<SaveJob*>& g) { Commit(g); });
    }
    void SaveAll(const std::vector<SaveJob*>& group) override {
        m_writers.saves.SaveMany(group, [this](const std::vector<SaveJob*>& g) { Commit(g); });
    }
    void SetName(int64_t account, const std::string& name) override {
        auto lock = WriteLock();
        // The last condition leaves the row untouched when the name is already the same.
        Prep("UPDATE accounts SET name = ? WHERE id = ? AND name <> ?")
            .Bind(name)
            .Bind(account)
            .Bind(name)
            .Run();
    }
    void SetRank(int64_t account, int type, int32_t num, int32_t cgCp) override {
        auto lock = WriteLock();
        // Type 1 is the map list and any other type the cg list. The rank_counts_move trigger
        // adjusts the counts within the same statement, so RankOf needs no extra step here.
        if (type == 1)
            Prep("UPDATE accounts SET rank_map = ? WHERE id = ?").Bind(num).Bind(account).Run();
        else
            Prep("UPDATE accounts SET rank_cg = ?, rank_cgcp = ? WHERE id = ?")
                .Bind(num)
                .Bind(cgCp)
                .Bind(account)
                .Run();
    }
    std::vector<RankRow> TopRanks(int type, int limit) override {
        std::vector<RankRow> out;
        // Values of 0 mean unranked and are left out. Equal scores are ordered by the lower id.
        // For type 1 a constant 0 fills the fourth column, so one loop reads both queries.
        Stmt s =
            Prep(type == 1 ? "SELECT id, name, rank_map, 0 FROM accounts WHERE rank_map > 0 "
                             "ORDER BY rank_map DESC, id LIMIT ?"
                           : "SELECT id, name, rank_cg, rank_cgcp FROM accounts WHERE rank_cg > 0 "
                             "ORDER BY rank_cg DESC, rank_cgcp DESC, id LIMIT ?");
        s.Bind(limit);
        while (s.Step())
            out.push_back({s.Int(0), s.Text(1), static_cast<int32_t>(s.Int(2)),
                           static_cast<int32_t>(s.Int(3))});
        return out;
    }
    std::optional<std::pair<int32_t, RankRow>> RankOf(int64_t account, int type) override {
        RankRow row;
        {
            Stmt s = Prep("SELECT name, rank_map, rank_cg, rank_cgcp FROM accounts WHERE id = ?");
            s.Bind(account);
            if (!s.Step()) return std::nullopt;
            row = {account, s.Text(0), static_cast<int32_t>(type == 1 ? s.Int(1) : s.Int(2)),
                   static_cast<int32_t>(type == 1 ? 0 : s.Int(3))};
        }
        // Position 0 marks an account that exists but is unranked; an unknown account gives
        // nullopt instead.
        if (row.num <= 0) return std::make_pair(0, row);
        // Sums the players strictly ahead rather than scanning accounts. With num 40 and cgCp 7,
        // three players at 50 and two at 40 with cgCp 9 sum to 5, so the position is 6. Others at
        // 40 and 7 are not counted, so equal players share a position, while TopRanks still lists
        // them by id.
        Stmt s = Prep(
            "SELECT COALESCE(SUM(players), 0) FROM rank_counts WHERE list = ? AND (num > ? OR "
            "(num = ? AND cgcp > ?))");
        s.Bind(type).Bind(row.num).Bind(row.num).Bind(row.cgCp);
        // An aggregate without GROUP BY yields one row even when nothing matches, and COALESCE
        // turns its NULL into 0.
        s.Step();
        return std::make_pair(static_cast<int32_t>(s.Int(0) + 1), row);
    }
    std::string NameOf(int64_t account) override {
        Stmt s = Prep("SELECT name FROM accounts WHERE id = ?");
        s.Bind(account);
        return s.Step() ? s.Text(0) : std::string();
    }
    void ClearAccount(int64_t account) override {
        auto lock = WriteLock();
        // The row itself stays, with its id, hash, tag, session, sign-in and spin columns; mail is
        // not touched either. allinfo_ver goes up instead of back to 0, so a version seen before
        // is not reused. Zeroing the ranks also moves the counts through the trigger.
        Prep(
            "UPDATE accounts SET allinfo = NULL, allinfo_ver = allinfo_ver + 1, tasks = NULL, "
            "playinfo = NULL, name = '', rank_map = 0, rank_cg = 0, rank_cgcp = 0, "
            "offline_pending = 0 WHERE id = ?")
            .Bind(account)
            .Run();
    }

    SignInRow GetSignIn(int64_t account) override {
        Stmt s = Prep("SELECT signin_count, signin_day FROM accounts WHERE id = ?");
        s.Bind(account);
        if (!s.Step()) return {};
        return {static_cast<int32_t>(s.Int(0)), s.Int(1)};
    }
    bool TakeSignIn(int64_t account, int64_t today) override {
        auto lock = WriteLock();
        // Test and change are one statement, so two requests cannot both pass. With today 100, the
        // first call stores day 100 and returns true; the second finds signin_day equal to 100,
        // changes no row and returns false. An unknown account also gives false.
        Stmt s = Prep(
            "UPDATE accounts SET signin_count = signin_count + 1, signin_day = ? "
            "WHERE id = ? AND signin_day <> ?");
        s.Bind(today).Bind(account).Bind(today).Run();
        return s.Changes() == 1;
    }
    // spin_used belongs to the returned day: when that is not today, the count is left over from
    // an earlier day.
    SpinRow GetSpin(int64_t account) override {
        Stmt s = Prep("SELECT spin_day, spin_used FROM accounts WHERE id = ?");
        s.Bind(account);
        if (!s.Step()) return {};
        return {s.Int(0), static_cast<int32_t>(s.Int(1))};
    }
    bool UseFreeSpin(int64_t account, int64_t today, int32_t maxFree) override {
        auto lock = WriteLock();
        // The right-hand sides see the old row, so the CASE still tests the old spin_day. With
        // maxFree 3 and a row at day 99, used 3, a call on day 100 stores used 1; two more reach 3
        // and the next changes nothing. The final test refuses a maxFree of 0, which the new-day
        // branch would otherwise let through once.
        Stmt s = Prep(
            "UPDATE accounts SET spin_used = CASE WHEN spin_day = ? THEN spin_used + 1 ELSE 1 END, "
            "spin_day = ? WHERE id = ? AND (spin_day <> ? OR spin_used < ?) AND ? > 0");
        s.Bind(today).Bind(today).Bind(account).Bind(today).Bind(maxFree).Bind(maxFree).Run();
        return s.Changes() == 1;
    }

    std::vector<MailRow> ListMail(int64_t account, int limit) override {
        std::vector<MailRow> out;
        Stmt s = Prep(
            "SELECT id, created, state, diamond, gold, title, body FROM mail WHERE account = ? "
            "ORDER BY id DESC LIMIT ?");
        s.Bind(account).Bind(limit);
        while (s.Step()) out.push_back(Row(s));
        return out;
    }
    // The account is part of the condition, so another player's mail id is answered as not found.
    std::optional<MailRow> GetMail(int64_t account, int64_t mailId) override {
        Stmt s = Prep(
            "SELECT id, created, state, diamond, gold, title, body FROM mail WHERE account = ? AND "
            "id = ?");
        s.Bind(account).Bind(mailId);
        if (!s.Step()) return std::nullopt;
        return Row(s);
    }
    bool MarkMailRead(int64_t account, int64_t mailId) override {
        auto lock = WriteLock();
        // Moves just from 0 to 1, so mail already received at state 2 does not fall back. False
        // covers read, received and missing mail alike.
        Stmt s = Prep("UPDATE mail SET state = 1 WHERE account = ? AND id = ? AND state = 0");
        s.Bind(account).Bind(mailId).Run();
        return s.Changes() == 1;
    }
    std::optional<MailRow> ReceiveMail(int64_t account, int64_t mailId,
                                       const CreditFn& credit) override {
        auto lock = WriteLock();
        // Declared after the lock, so on an early return or exception the rollback runs before the
        // lock is released. Reading the mail inside the transaction keeps its state fixed until
        // the commit.
        Txn txn(*this);
        std::optional<MailRow> mail = GetMail(account, mailId);
        if (!mail || mail->state >= 2) return std::nullopt;
        // Marking and crediting share the transaction: if either throws, the mail stays unreceived
        // and the record unchanged.
        Prep("UPDATE mail SET state = 2 WHERE id = ? AND state < 2").Bind(mailId).Run();
        Credit(account, mail->gold, mail->diamond, credit);
        txn.Commit();
        // The row was read before the update, so the returned copy is brought in line with the
        // stored state.
        mail->state = 2;
        return mail;
    }
    std::vector<MailRow> ReceiveAllMail(int64_t account, const CreditFn& credit) override {
        auto lock = WriteLock();
        Txn txn(*this);
        // Rows are collected first and the reading statement is closed by the inner block, so the
        // updates do not change the table under an open query.
        std::vector<MailRow> got;
        {
            Stmt s = Prep(
                "SELECT id, created, state, diamond, gold, title, body FROM mail "
                "WHERE account = ? AND state < 2 ORDER BY id");
            s.Bind(account);
            while (s.Step()) got.push_back(Row(s));
        }
        for (MailRow& m : got) {
            Prep("UPDATE mail SET state = 2 WHERE id = ?").Bind(m.id).Run();
            // Each call loads the record again and so builds on the previous credit; three mails
            // with attachments can raise allinfo_ver by three. An exception at any of them undoes
            // all.
            Credit(account, m.gold, m.diamond, credit);
            m.state = 2;
        }
        txn.Commit();
        return got;
    }
    bool DeleteMail(int64_t account, int64_t mailId) override {
        auto lock = WriteLock();
        Stmt s = Prep("DELETE FROM mail WHERE account = ? AND id = ?");
        s.Bind(account).Bind(mailId).Run();
        return s.Changes() == 1;
    }
    int DeleteAllMail(int64_t account) override {
        auto lock = WriteLock();
        // Keeps unreceived mail that still carries gold or diamonds; read or unread makes no
        // difference.
        Stmt s = Prep(
            "DELETE FROM mail WHERE account = ? AND (state = 2 OR (gold = '' AND diamond = 0))");
        s.Bind(account).Run();
        return s.Changes();
    }
    int64_t SendMail(int64_t account, const MailRow& m) override {
        auto lock = WriteLock();
        // State starts at 0 and the id is assigned by the database; those two fields of `m` are
        // ignored.
        Prep(
            "INSERT INTO mail (account, created, state, gold, diamond, title, body) VALUES (?, ?, "
            "0, ?, ?, ?, ?)")
            .Bind(account)
            .Bind(m.createTime)
            .Bind(m.gold)
            .Bind(m.diamond)
            .Bind(m.title)
            .Bind(m.text)
            .Run();
        // The value is kept per connection, so inserts by other stores cannot change it.
        return sqlite3_last_insert_rowid(m_db);
    }

    void AddKeys(const KeyPair& keys, int first, int64_t now) override {
        auto lock = WriteLock();
        Prep("INSERT INTO conn_keys (first, sa1, sa2, issued) VALUES (?, ?, ?, ?)")
            .Bind(first)
            .Bind(keys.sa1)
            .Bind(keys.sa2)
            .Bind(now)
            .Run();
    }
    std::vector<KeyPair> FindKeys(int first, int limit) override {
        std::vector<KeyPair> out;
        // Several pairs may share one `first`, so the newest are returned first and the limit
        // drops the oldest.
        Stmt s = Prep("SELECT sa1, sa2 FROM conn_keys WHERE first = ? ORDER BY id DESC LIMIT ?");
        s.Bind(first).Bind(limit);
        while (s.Step()) out.push_back({s.Text(0), s.Text(1)});
        return out;
    }
    int64_t PruneKeys(int64_t before) override {
        auto lock = WriteLock();
        // A key issued exactly at `before` is kept.
        Stmt s = Prep("DELETE FROM conn_keys WHERE issued < ?");
        s.Bind(before).Run();
        return s.Changes();
    }
    void AddLaunchLog(const LaunchLogRow& r, int64_t now) override {
        auto lock = WriteLock();
        Prep(
            "INSERT INTO launch_log (at, ver, cid, device, name, stack, peer) VALUES (?, ?, ?, ?, "
            "?, ?, ?)")
            .Bind(now)
            .Bind(r.ver)
            .Bind(r.cid)
            .Bind(r.device)
            .Bind(r.name)
            .Bind(r.stack)
            .Bind(r.peer)
            .Run();
    }
    void AddStat(const StatRow& r, int64_t now) override {
        auto lock = WriteLock();
        Prep("INSERT INTO stat (at, event, did, os, other, peer) VALUES (?, ?, ?, ?, ?, ?)")
            .Bind(now)
            .Bind(r.event)
            .Bind(r.did)
            .Bind(r.os)
            .Bind(r.other)
            .Bind(r.peer)
            .Run();
    }
    std::vector<AccountRow> FindByTag(const std::string& tag, int limit) override {
        Stmt s = Prep(std::string(kAccountRow) + " WHERE tag = ? ORDER BY id LIMIT ?");
        s.Bind(tag).Bind(static_cast<int64_t>(limit));
        std::vector<AccountRow> out;
        while (s.Step()) out.push_back(ReadAccount(s));
        return out;
    }
    std::optional<AccountRow> GetAccount(int64_t account) override {
        Stmt s = Prep(std::string(kAccountRow) + " WHERE id = ?");
        s.Bind(account);
        if (!s.Step()) return std::nullopt;
        return ReadAccount(s);
    }
    std::vector<StatCount> StatCounts(int64_t since, int64_t bucketSeconds) override {
        // Integer division rounds each time down to its bucket: with 3600-second buckets, 7300 /
        // 3600 is 2 and the bucket is 7200. The numbered parameters let one bound value serve
        // twice. If `since` falls inside a bucket, that bucket counts just the rows from `since`
        // on. At most 5000 rows return, earliest buckets first.
        Stmt s = Prep(
            "SELECT event, (at / ?1) * ?1 AS b, COUNT(*) FROM stat WHERE at >= ?2 "
            "GROUP BY event, b ORDER BY b, event LIMIT 5000");
        s.Bind(bucketSeconds).Bind(since);
        std::vector<StatCount> out;
        while (s.Step()) out.push_back({s.Text(0), s.Int(1), s.Int(2)});
        return out;
    }

    int64_t CountRows(const std::string& table) override {
        // A table name cannot be bound, so the SQL takes its text from this list and not from the
        // argument.
        static const char* allowed[] = {"accounts", "mail", "conn_keys", "launch_log", "stat"};
        for (const char* t : allowed) {
            if (table == t) {
                Stmt s = Prep(std::string("SELECT COUNT(*) FROM ") + t);
                s.Step();
                return s.Int(0);
            }
        }
        throw std::invalid_argument("no table " + table);
    }

private:
    // Inside a group commit the write is already in a transaction (and a savepoint of its own),
    // under the write lock.
    struct Txn {
        // Within a group `done` starts as true, so neither BEGIN, COMMIT nor ROLLBACK is sent and
        // the outcome is left to Commit(group).
        explicit Txn(SqliteStore& st) : s(st), done(st.m_grouped) {
            // IMMEDIATE takes the database's write lock at once, so a transaction that reads first
            // cannot fail later when it turns to writing.
            if (!done) s.Exec("BEGIN IMMEDIATE");
        }
        ~Txn() {
            // Sent without Exec, because a destructor must not throw and the transaction may have
            // ended already.
            if (!done) sqlite3_exec(s.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        void Commit() {
            if (done) return;
            // If this throws, `done` stays false and the destructor rolls back.
            s.Exec("COMMIT");
            done = true;
        }
        SqliteStore& s;
        bool done;
    };
    std::unique_lock<std::mutex> WriteLock() {
        // Commit(group) already holds the mutex, which is not recursive, so a write method called
        // from a job gets an empty lock. The flag is read without a lock, which relies on a store
        // being used by one thread at a time, as SQLITE_OPEN_NOMUTEX does too.
        return m_grouped ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(m_write);
    }

    bool Grouped(SaveJob& job) override {
        return m_writers.saves.Save(job, [this](const std::vector<SaveJob*>& g) { Commit(g); });
    }

    // One transaction for a group of saves. A save that fails alone is rolled back to its
    // savepoint and the others still commit; a failed commit fails them all.
    void Commit(const std::vector<SaveJob*>& group) {
        std::lock_guard lock(m_write);
        m_grouped = true;
        // Clears the flag on every way out. Declared after the lock, it does so before the mutex
        // is released.
        struct Ungroup {
            bool& flag;
            ~Ungroup() { flag = false; }
        } ungroup{m_grouped};
        try {
            Prep("BEGIN IMMEDIATE").Run();
        } catch (...) {
            // Without a transaction no job has run, so all of them carry the same error.
            for (SaveJob* j : group) j->error = std::current_exception();
            return;
        }
        for (SaveJob* j : group) {
            try {
                Prep("SAVEPOINT save").Run();
            } catch (...) {
                j->error = std::current_exception();
                // No savepoint exists for this job, so there is nothing to undo and the next one
                // gets its turn.
                continue;
            }
            try {
                j->saved = RunSave(*j);
                // Merges the job into the outer transaction; it becomes durable with the COMMIT
                // below. If the second of three jobs throws, the first and third are still
                // committed.
                Prep("RELEASE save").Run();
            } catch (...) {
                j->saved = false;
                j->error = std::current_exception();
                // A full disk or an I/O error may have ended the whole transaction already.
                if (sqlite3_get_autocommit(m_db)) break;
                // ROLLBACK TO undoes the changes but leaves the savepoint open; without the
                // RELEASE the next job's savepoint would nest inside it.
                sqlite3_exec(m_db, "ROLLBACK TO save; RELEASE save", nullptr, nullptr, nullptr);
            }
        }
        std::exception_ptr failed;
        // Autocommit being on means the transaction is gone, and with it the jobs that had
        // succeeded. They take the error that ended the group.
        if (sqlite3_get_autocommit(m_db)) {
            for (SaveJob* j : group)
                if (j->error) failed = j->error;
        } else {
            try {
                Prep("COMMIT").Run();
                // On this path `saved` false with no error means the job was refused, for instance
                // by the session check.
                return;
            } catch (...) {
                failed = std::current_exception();
                // A failed COMMIT, such as a busy one, can leave the transaction open, and the
                // next BEGIN on this connection would then fail.
                if (!sqlite3_get_autocommit(m_db))
                    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        for (SaveJob* j : group) {
            j->saved = false;
            // A job that failed by itself keeps its own error rather than the group's.
            if (!j->error) j->error = failed;
        }
    }

    // Runs inside the job's savepoint. The result becomes j.saved; an exception becomes j.error
    // and undoes the job.
    bool RunSave(SaveJob& j) {
        switch (j.op) {
            case SaveJob::Op::Record:
                return SaveRow(j);
            case SaveJob::Op::Call:
                // The function may use this store's write methods: m_grouped makes them skip their
                // own lock and transaction. It reports success by setting j.saved itself.
                j.call(*this, j);
                return j.saved;
            case SaveJob::Op::NewAccount:
                j.result = Insert(j.hash, j.now);
                return true;
            case SaveJob::Op::Enter: {
                // Account 0 stands for one not made yet. The insert and the update below share the
                // savepoint, so a failure leaves no half-entered account.
                if (j.account == 0) j.account = Insert(j.hash, j.now);
                // Adds the time since last_seen to offline_pending and opens a new session. With
                // pending 50, last_seen 1000 and now 1600, pending becomes 650. If now is 900, MAX
                // adds nothing and last_seen stays at 1000. Raising the session makes SaveRow
                // refuse saves that carry the earlier number. A tag already set is kept.
                Stmt s = Prep(
                    "UPDATE accounts SET offline_pending = offline_pending + MAX(0, ? - "
                    "last_seen), last_seen = MAX(last_seen, ?), session = session + 1, "
                    "tag = CASE WHEN tag = '' THEN ? ELSE tag END WHERE id = ? RETURNING session");
                s.Bind(j.now).Bind(j.now).Bind(j.tag).Bind(j.account);
                const bool found = s.Step();
                j.session = found ? s.Int(0) : 0;
                // Steps past the returned row, so the statement has finished before the savepoint
                // is released.
                s.Run();
                return found;
            }
            case SaveJob::Op::Touch: {
                // Moves last_seen on without adding to offline_pending, so the time up to now does
                // not count as offline. A clock that goes back leaves it where it is.
                Stmt s = Prep("UPDATE accounts SET last_seen = MAX(last_seen, ?) WHERE id = ?");
                s.Bind(j.now).Bind(j.account).Run();
                return s.Changes() == 1;
            }
            case SaveJob::Op::ClaimOffline: {
                {
                    // Reads the total before the update clears it; the write transaction keeps
                    // other writers out between the two. With pending 650, last_seen 1600 and now
                    // 1630, the result is 680, and a second claim at 1630 gives 0.
                    Stmt s = Prep(
                        "SELECT offline_pending + MAX(0, ? - last_seen) FROM accounts WHERE id = "
                        "?");
                    s.Bind(j.now).Bind(j.account);
                    j.result = s.Step() ? s.Int(0) : 0;
                }
                Prep(
                    "UPDATE accounts SET offline_pending = 0, last_seen = MAX(last_seen, ?) "
                    "WHERE id = ?")
                    .Bind(j.now)
                    .Bind(j.account)
                    .Run();
                // True even for an unknown account, whose result is 0.
                return true;
            }
        }
        return false;
    }

    int64_t Insert(const std::string& hash, int64_t now) {
        // last_seen starts at the creation time, so an Enter in the same moment adds no offline
        // time.
        Prep("INSERT INTO accounts (acc_hash, created, last_seen) VALUES (?, ?, ?)")
            .Bind(hash)
            .Bind(now)
            .Bind(now)
            .Run();
        return sqlite3_last_insert_rowid(m_db);
    }

    bool SaveRow(const SaveJob& j) {
        // A name given with any other record kind is ignored.
        const bool named = j.kind == RecordKind::AllInfo && j.name.has_value();
        // The optional parts change the number of placeholders, so the Bind calls below follow the
        // same conditions. Session 0 writes unchecked; otherwise a save carrying session 4 matches
        // no row once the account is at 5.
        std::string sql = std::string("UPDATE accounts SET ") + RecordColumn(j.kind) + " = ?" +
                          (j.kind == RecordKind::AllInfo ? ", allinfo_ver = allinfo_ver + 1" : "") +
                          (named ? ", name = ?" : "") + " WHERE id = ? AND (? = 0 OR session = ?)";
        Stmt s = Prep(sql);
        s.Bind(j.json);
        if (named) s.Bind(*j.name);
        s.Bind(j.account).Bind(j.session).Bind(j.session).Run();
        // Leaves before the ranks, so a refused save changes neither record nor ranks.
        if (s.Changes() != 1) return false;
        if (j.ranks)
            Prep("UPDATE accounts SET rank_map = ?, rank_cg = ?, rank_cgcp = ? WHERE id = ?")
                .Bind((*j.ranks)[0])
                .Bind((*j.ranks)[1])
                .Bind((*j.ranks)[2])
                .Bind(j.account)
                .Run();
        return true;
    }

    // Reads, changes and rewrites the record, so it must run inside the caller's transaction;
    // otherwise a save in between would be overwritten. Nothing is written when there is no
    // attachment, no function, no stored record, or the function returns nothing.
    void Credit(int64_t account, const std::string& gold, int32_t diamond, const CreditFn& credit) {
        if ((gold.empty() && diamond == 0) || !credit) return;
        std::optional<std::string> rec = LoadRecord(account, RecordKind::AllInfo);
        if (!rec) return;
        std::optional<std::string> next = credit(*rec, gold, diamond);
        if (!next) return;
        Prep("UPDATE accounts SET allinfo = ?, allinfo_ver = allinfo_ver + 1 WHERE id = ?")
            .Bind(*next)
            .Bind(account)
            .Run();
    }

    // Reads by position: the column list of each mail query must keep this order.
    static MailRow Row(Stmt& s) {
        MailRow m;
        m.id = s.Int(0);
        m.createTime = s.Int(1);
        m.state = static_cast<int32_t>(s.Int(2));
        m.diamond = static_cast<int32_t>(s.Int(3));
        m.gold = s.Text(4);
        m.title = s.Text(5);
        m.text = s.Text(6);
        return m;
    }

    static constexpr const char* kAccountRow =
        "SELECT id, tag, name, created, last_seen, signin_count, signin_day FROM accounts";
    // Matches the column order of kAccountRow; change both together.
    static AccountRow ReadAccount(Stmt& s) {
        return {s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4), static_cast<int32_t>(s.Int(5)),
                s.Int(6)};
    }
    // A database made before the short id existed gets its column (SQLite has no IF NOT EXISTS
    // for columns).
    void AddTagColumn() {
        Stmt t =
            Prep("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'accounts'");
        if (!t.Step() || t.Int(0) == 0) return;
        Stmt c = Prep("SELECT COUNT(*) FROM pragma_table_info('accounts') WHERE name = 'tag'");
        if (c.Step() && c.Int(0) == 0)
            Exec("ALTER TABLE accounts ADD COLUMN tag TEXT NOT NULL DEFAULT ''");
    }

    // A database made before the rank counts gets them filled once, in the transaction that
    // adds the trigger, so no rank change falls between the two.
    void AddRankCounts() {
        // The transaction also covers the check for the table, so another process opening the file
        // waits and then finds it there.
        Txn t(*this);
        bool fresh = false;
        {
            // Must be asked before the table is created below, after which the answer would be the
            // same for old and new files.
            Stmt c = Prep(
                "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name = 'rank_counts'");
            fresh = c.Step() && c.Int(0) == 0;
        }
        Exec(RankCountsTable("INTEGER").c_str());
        Exec((std::string("CREATE TRIGGER IF NOT EXISTS rank_counts_move AFTER UPDATE OF rank_map, "
                          "rank_cg, rank_cgcp ON accounts FOR EACH ROW BEGIN ") +
              RankCountsMove() + " END;")
                 .c_str());
        // Filling a table that already holds counts would add the same players again; from here on
        // the trigger keeps them current.
        if (fresh) Exec(RankCountsFill());
        t.Commit();
    }

    // For SQL text without parameters, which may hold several statements; result rows are dropped.
    void Exec(const char* sql) {
        char* err = nullptr;
        if (int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
            std::string why = err ? err : "unknown error";
            // SQLite allocated the message, so it is copied first and then released by SQLite's
            // own function.
            sqlite3_free(err);
            Metrics::instance().StorageFailed();
            if ((rc & 0xFF) == SQLITE_FULL) throw StoreFull("sqlite: " + why);
            throw StoreError("sqlite: " + why);
        }
    }

    // Statements are cached by their full text for the life of the store. Values therefore go
    // through Bind: putting them into the text would add an entry for each value.
    Stmt Prep(const std::string& sql) {
        auto it = m_stmts.find(sql);
        if (it == m_stmts.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
                SQLITE_OK)
                throw StoreError(std::string("sqlite prepare: ") + sqlite3_errmsg(m_db));
            it = m_stmts.emplace(sql, s).first;
        }
        return Stmt(m_db, it->second);
    }

    std::string m_path;
    std::unique_ptr<FileWriters> m_own;  // an in-memory database's
    // Refers to m_own or to the shared entry, so m_own must be declared before it.
    FileWriters& m_writers;
    std::mutex& m_write;
    sqlite3* m_db = nullptr;
    std::shared_ptr<Checkpointer> m_checkpointer;  // after m_db: it goes once the connection has
    std::unordered_map<std::string, sqlite3_stmt*> m_stmts;
    // Changed while m_write is held, and read by WriteLock and Txn to tell whether a group is
    // already open.
    bool m_grouped = false;  // while this connection commits a group
};

}  // namespace

// ---- opening ------------------------------------------------------------------------------------

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace catsrv
