// PostgreSQL storage through libpq: one connection per Store, every statement prepared once
// and run with parameters. Changes that must happen once are single conditional updates or
// transactions with row locks, so several catserver processes can share one database.
// Sections: schema, results, store, opening.

#include <libpq-fe.h>

#include <stdexcept>
#include <unordered_map>

#include "server/GroupCommit.h"
#include "server/Metrics.h"
#include "server/Random.h"
#include "server/Store.h"

namespace catsrv {

namespace {

// ---- schema -------------------------------------------------------------------------------------

// Only one process creates the tables at a time.
const std::string kPgSchema = "SELECT pg_advisory_lock(727001);\n" +
                              StoreSchema("BIGSERIAL PRIMARY KEY", "BIGINT",
                                          "ALTER TABLE accounts ADD COLUMN IF NOT EXISTS tag TEXT "
                                          "NOT NULL DEFAULT '';") +
                              "SELECT pg_advisory_unlock(727001);\n";

// The rank counts, made once: the trigger's lock on accounts holds every rank change back until
// the fill of a database made before the counts has read the accounts. Later opens find the
// table and take no lock on accounts.
const std::string kPgRankCounts =
    "BEGIN; SELECT pg_advisory_xact_lock(727001);"
    "DO $do$ BEGIN IF to_regclass('rank_counts') IS NULL THEN " +
    RankCountsTable("BIGINT") +
    "CREATE OR REPLACE FUNCTION rank_counts_move() RETURNS trigger LANGUAGE plpgsql AS $f$ "
    "BEGIN " +
    RankCountsMove() +
    " RETURN NULL; END $f$;"
    "CREATE OR REPLACE TRIGGER rank_counts_move AFTER UPDATE OF rank_map, rank_cg, rank_cgcp ON "
    "accounts FOR EACH ROW EXECUTE FUNCTION rank_counts_move();" +
    RankCountsFill() + " END IF; END $do$; COMMIT;";

// ---- results ------------------------------------------------------------------------------------

struct PgResult {
    // Owned here and cleared once: a move takes the pointer and leaves null behind, so results can
    // be returned from Run and kept in a vector.
    PGresult* r = nullptr;
    explicit PgResult(PGresult* p) : r(p) {}
    PgResult(PgResult&& o) noexcept : r(o.r) { o.r = nullptr; }
    ~PgResult() {
        if (r) PQclear(r);
    }
    int Rows() const { return PQntuples(r); }
    bool IsNull(int row, int col) const { return PQgetisnull(r, row, col); }
    // A NULL column reads as an empty string here, so a caller that must tell the two apart asks
    // IsNull first, as LoadRecord does.
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
    }
    // Results arrive as text, so the digits are parsed. NULL would come as an empty string, on
    // which stoll throws; a query that can yield NULL needs a COALESCE, as in RankOf.
    int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r, row, col)); }
    // libpq gives the number of affected rows as text, and an empty string for commands that have
    // none, which counts as 0.
    int Changed() const {
        const char* n = PQcmdTuples(r);
        return n && *n ? std::atoi(n) : 0;
    }
};

using P = std::vector<std::string>;

// ---- store --------------------------------------------------------------------------------------

class PgStore final : public Store {
public:
    explicit PgStore(const std::string& url) : m_saves(GroupCommitFor(url)) {
        m_c = PQconnectdb(url.c_str());
        if (!m_c || PQstatus(m_c) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it. A
            // constructor that throws gets no destructor call, hence the PQfinish here.
            std::string why = m_c ? PQerrorMessage(m_c) : "out of memory";
            if (m_c) PQfinish(m_c);
            m_c = nullptr;
            throw StoreError("cannot connect to PostgreSQL: " + why);
        }
        // Goes first, so that the notices PostgreSQL sends for columns that already exist are not
        // printed on each later open.
        Simple("SET client_min_messages TO WARNING");
        // Both scripts hold several statements, which PQexec takes in one string and a prepared
        // statement does not, hence Simple and not Run. The schema comes before the counts, whose
        // fill and trigger need the accounts table.
        Simple(kPgSchema.c_str());
        Simple(kPgRankCounts.c_str());
    }
    ~PgStore() override {
        if (m_c) PQfinish(m_c);
    }

    std::optional<int64_t> FindAccount(const std::string& nameHash) override {
        PgResult r = Run("SELECT id, acc_hash FROM accounts WHERE acc_hash = $1", {nameHash});
        if (r.Rows() == 0 || !ConstantTimeEquals(r.Text(0, 1), nameHash)) return std::nullopt;
        return r.Int(0, 0);
    }
    // Entering raises the number by one, so a caller that holds a lower one can tell that a later
    // entry has taken over the account. A missing account gives 0.
    int64_t SessionOf(int64_t account) override {
        PgResult r = Run("SELECT session FROM accounts WHERE id = $1", {S(account)});
        return r.Rows() ? r.Int(0, 0) : 0;
    }
    std::vector<int64_t> AllAccounts() override {
        PgResult r = Run("SELECT id FROM accounts ORDER BY id", {});
        std::vector<int64_t> out;
        for (int i = 0; i < r.Rows(); ++i) out.push_back(r.Int(i, 0));
        return out;
    }

    // A missing account and a record never stored both give nullopt. The column name is joined
    // into the text because a parameter can stand for a value but not for a column.
    std::optional<std::string> LoadRecord(int64_t account, RecordKind kind) override {
        PgResult r =
            Run(std::string("SELECT ") + RecordColumn(kind) + " FROM accounts WHERE id = $1",
                {S(account)});
        if (r.Rows() == 0 || r.IsNull(0, 0)) return std::nullopt;
        return r.Text(0, 0);
    }
    // Writes through the group commit. With a session other than 0 the row must still be in that
    // session, or nothing is written and the result is false; 0 skips that check.
    bool SaveRecord(int64_t account, RecordKind kind, const std::string& json, int64_t session,
                    const std::optional<std::string>& name) override {
        // The job lives in this stack frame and groups hold pointers to jobs, so Save must not
        // return while a group still uses it.
        SaveJob job{account, kind, json, name, session};
        return Grouped(job);
    }
    // The second condition spares the database a new row version when the name is unchanged.
    void SetName(int64_t account, const std::string& name) override {
        Run("UPDATE accounts SET name = $1 WHERE id = $2 AND name <> $1", {name, S(account)});
    }
    // Type 1 has a single score and ignores cgCp; other types store the pair. The counts that
    // RankOf sums are not touched here: the trigger on the rank columns follows these updates.
    void SetRank(int64_t account, int type, int32_t num, int32_t cgCp) override {
        if (type == 1)
            Run("UPDATE accounts SET rank_map = $1 WHERE id = $2", {S(num), S(account)});
        else
            Run("UPDATE accounts SET rank_cg = $1, rank_cgcp = $2 WHERE id = $3",
                {S(num), S(cgCp), S(account)});
    }
    // Both queries return the same four columns, a constant 0 standing in for the second score of
    // type 1, so one loop reads either. Scores of 0 are not listed, and equal scores are ordered
    // by the lower id.
    std::vector<RankRow> TopRanks(int type, int limit) override {
        PgResult r =
            Run(type == 1 ? "SELECT id, name, rank_map, 0 FROM accounts WHERE rank_map > 0 "
                            "ORDER BY rank_map DESC, id LIMIT $1"
                          : "SELECT id, name, rank_cg, rank_cgcp FROM accounts WHERE rank_cg > 0 "
                            "ORDER BY rank_cg DESC, rank_cgcp DESC, id LIMIT $1",
                {S(limit)});
        std::vector<RankRow> out;
        for (int i = 0; i < r.Rows(); ++i)
            out.push_back({r.Int(i, 0), r.Text(i, 1), static_cast<int32_t>(r.Int(i, 2)),
                           static_cast<int32_t>(r.Int(i, 3))});
        return out;
    }
    // The place is one more than the number of players with a strictly better score. With 2
    // players at 900 and 3 at 800/50, a player at 800/40 gets 2 + 3 + 1 = 6. Equal scores share a
    // place here, while TopRanks lists them one after another. Summing rank_counts avoids going
    // through the accounts.
    std::optional<std::pair<int32_t, RankRow>> RankOf(int64_t account, int type) override {
        PgResult r = Run("SELECT name, rank_map, rank_cg, rank_cgcp FROM accounts WHERE id = $1",
                         {S(account)});
        if (r.Rows() == 0) return std::nullopt;
        RankRow row{account, r.Text(0, 0),
                    static_cast<int32_t>(type == 1 ? r.Int(0, 1) : r.Int(0, 2)),
                    static_cast<int32_t>(type == 1 ? 0 : r.Int(0, 3))};
        // Place 0 means unranked; the row still comes back with the name and score.
        if (row.num <= 0) return std::make_pair(0, row);
        // SUM over no rows is NULL, which Int cannot parse, so the best player needs the COALESCE
        // to get 0 + 1.
        PgResult c = Run(
            "SELECT COALESCE(SUM(players), 0) FROM rank_counts WHERE list = $1 AND (num > $2 OR "
            "(num = $2 AND cgcp > $3))",
            {S(type), S(row.num), S(row.cgCp)});
        return std::make_pair(static_cast<int32_t>(c.Int(0, 0) + 1), row);
    }
    std::string NameOf(int64_t account) override {
        PgResult r = Run("SELECT name FROM accounts WHERE id = $1", {S(account)});
        return r.Rows() ? r.Text(0, 0) : std::string();
    }
    // The row itself stays, with its id, hash, session, sign-in and spin columns, and mail is not
    // touched. allinfo_ver goes up and not back to a start value, so a version seen before the
    // clearing does not come round again for other content.
    void ClearAccount(int64_t account) override {
        Run("UPDATE accounts SET allinfo = NULL, allinfo_ver = allinfo_ver + 1, tasks = NULL, "
            "playinfo = NULL, "
            "name = '', rank_map = 0, rank_cg = 0, rank_cgcp = 0, offline_pending = 0 WHERE id = "
            "$1",
            {S(account)});
    }

    SignInRow GetSignIn(int64_t account) override {
        PgResult r =
            Run("SELECT signin_count, signin_day FROM accounts WHERE id = $1", {S(account)});
        if (r.Rows() == 0) return {};
        return {static_cast<int32_t>(r.Int(0, 0)), r.Int(0, 1)};
    }
    // Check and change are one statement, so a day counts once even with two requests at a time:
    // the second waits for the row lock, then finds signin_day already equal to today and changes
    // nothing. From day 100, a call for 101 returns true and the next for 101 false.
    bool TakeSignIn(int64_t account, int64_t today) override {
        PgResult r =
            Run("UPDATE accounts SET signin_count = signin_count + 1, signin_day = $1 "
                "WHERE id = $2 AND signin_day <> $1",
                {S(today), S(account)});
        return r.Changed() == 1;
    }
    SpinRow GetSpin(int64_t account) override {
        PgResult r = Run("SELECT spin_day, spin_used FROM accounts WHERE id = $1", {S(account)});
        if (r.Rows() == 0) return {};
        return {r.Int(0, 0), static_cast<int32_t>(r.Int(0, 1))};
    }
    // Every expression in SET sees the row as it was, so the CASE compares the old spin_day though
    // the same statement replaces it. With maxFree 2 and 2 spins used on day 10, day 11 goes to 1,
    // then 2, and the third call returns false. The last condition is needed for maxFree 0, which
    // a new day would otherwise let through.
    bool UseFreeSpin(int64_t account, int64_t today, int32_t maxFree) override {
        PgResult r = Run(
            "UPDATE accounts SET spin_used = CASE WHEN spin_day = $1 THEN spin_used + 1 ELSE 1 "
            "END, "
            "spin_day = $1 WHERE id = $2 AND (spin_day <> $1 OR spin_used < $3) AND $3::int > 0",
            {S(today), S(account), S(maxFree)});
        return r.Changed() == 1;
    }

    std::vector<MailRow> ListMail(int64_t account, int limit) override {
        return Rows(Run(
            "SELECT id, created, state, diamond, gold, title, body FROM mail WHERE account = $1 "
            "ORDER BY id DESC LIMIT $2",
            {S(account), S(limit)}));
    }
    std::optional<MailRow> GetMail(int64_t account, int64_t mailId) override {
        auto rows =
            Rows(Run("SELECT id, created, state, diamond, gold, title, body FROM mail WHERE "
                     "account = $1 AND id = $2",
                     {S(account), S(mailId)}));
        if (rows.empty()) return std::nullopt;
        return rows[0];
    }
    // Moves state 0 to 1 and nothing else, so mail already received (state 2) is not set back.
    // Mail that was read before or does not exist gives false.
    bool MarkMailRead(int64_t account, int64_t mailId) override {
        return Run("UPDATE mail SET state = 1 WHERE account = $1 AND id = $2 AND state = 0",
                   {S(account), S(mailId)})
                   .Changed() == 1;
    }
    // The UPDATE is the claim: of two callers, the second finds state 2 and gets no row. Claim and
    // credit share a transaction, so if the credit throws, the mail goes back to unreceived. The
    // early return leaves the rollback to the destructor of t.
    std::optional<MailRow> ReceiveMail(int64_t account, int64_t mailId,
                                       const CreditFn& credit) override {
        Txn t(*this);
        auto rows =
            Rows(Run("UPDATE mail SET state = 2 WHERE account = $1 AND id = $2 AND state < 2 "
                     "RETURNING id, created, state, diamond, gold, title, body",
                     {S(account), S(mailId)}));
        if (rows.empty()) return std::nullopt;
        Credit(account, rows[0].gold, rows[0].diamond, credit);
        t.Commit();
        return rows[0];
    }
    // Claims all open mail and credits it in one transaction, so an exception in any credit undoes
    // the whole batch. Each credit reads the record as the one before it left it.
    std::vector<MailRow> ReceiveAllMail(int64_t account, const CreditFn& credit) override {
        Txn t(*this);
        auto rows =
            Rows(Run("UPDATE mail SET state = 2 WHERE account = $1 AND state < 2 "
                     "RETURNING id, created, state, diamond, gold, title, body",
                     {S(account)}));
        for (const MailRow& m : rows) Credit(account, m.gold, m.diamond, credit);
        t.Commit();
        return rows;
    }
    bool DeleteMail(int64_t account, int64_t mailId) override {
        return Run("DELETE FROM mail WHERE account = $1 AND id = $2", {S(account), S(mailId)})
                   .Changed() == 1;
    }
    // Keeps mail that still has something to collect: read mail (state 1) with 5 diamonds stays,
    // while the same mail once received, or one with nothing attached, goes.
    int DeleteAllMail(int64_t account) override {
        return Run("DELETE FROM mail WHERE account = $1 AND (state = 2 OR (gold = '' AND diamond = "
                   "0))",
                   {S(account)})
            .Changed();
    }
    // The database gives the id and the state starts at 0; whatever m holds in those two fields is
    // ignored.
    int64_t SendMail(int64_t account, const MailRow& m) override {
        PgResult r =
            Run("INSERT INTO mail (account, created, state, gold, diamond, title, body) "
                "VALUES ($1, $2, 0, $3, $4, $5, $6) RETURNING id",
                {S(account), S(m.createTime), m.gold, S(m.diamond), m.title, m.text});
        return r.Int(0, 0);
    }

    void AddKeys(const KeyPair& keys, int first, int64_t now) override {
        Run("INSERT INTO conn_keys (first, sa1, sa2, issued) VALUES ($1, $2, $3, $4)",
            {S(first), keys.sa1, keys.sa2, S(now)});
    }
    // Several pairs may share the same first value, so the candidates come back newest first for
    // the caller to try.
    std::vector<KeyPair> FindKeys(int first, int limit) override {
        PgResult r =
            Run("SELECT sa1, sa2 FROM conn_keys WHERE first = $1 ORDER BY id DESC LIMIT $2",
                {S(first), S(limit)});
        std::vector<KeyPair> out;
        for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Text(i, 0), r.Text(i, 1)});
        return out;
    }
    int64_t PruneKeys(int64_t before) override {
        return Run("DELETE FROM conn_keys WHERE issued < $1", {S(before)}).Changed();
    }
    void AddLaunchLog(const LaunchLogRow& row, int64_t now) override {
        Run("INSERT INTO launch_log (at, ver, cid, device, name, stack, peer) VALUES ($1, $2, $3, "
            "$4, $5, $6, $7)",
            {S(now), row.ver, S(row.cid), row.device, row.name, row.stack, row.peer});
    }
    void AddStat(const StatRow& row, int64_t now) override {
        Run("INSERT INTO stat (at, event, did, os, other, peer) VALUES ($1, $2, $3, $4, $5, $6)",
            {S(now), row.event, row.did, row.os, row.other, row.peer});
    }
    std::vector<AccountRow> FindByTag(const std::string& tag, int limit) override {
        PgResult r =
            Run(std::string(kAccountRow) + " WHERE tag = $1 ORDER BY id LIMIT $2", {tag, S(limit)});
        std::vector<AccountRow> out;
        for (int i = 0; i < r.Rows(); ++i) out.push_back(ReadAccount(r, i));
        return out;
    }
    std::optional<AccountRow> GetAccount(int64_t account) override {
        PgResult r = Run(std::string(kAccountRow) + " WHERE id = $1", {S(account)});
        if (r.Rows() == 0) return std::nullopt;
        return ReadAccount(r, 0);
    }
    // Integer division rounds each time down to the start of its bucket: with 3600 seconds, 7385
    // becomes 2 * 3600 = 7200. The first bucket may be partial, since rows before `since` are not
    // counted even when their bucket starts earlier. bucketSeconds must not be 0, as the database
    // would refuse the division.
    std::vector<StatCount> StatCounts(int64_t since, int64_t bucketSeconds) override {
        PgResult r = Run(
            "SELECT event, (at / $1::bigint) * $1::bigint AS b, COUNT(*) FROM stat WHERE at >= $2 "
            "GROUP BY event, b ORDER BY b, event LIMIT 5000",
            {S(bucketSeconds), S(since)});
        std::vector<StatCount> out;
        for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Text(i, 0), r.Int(i, 1), r.Int(i, 2)});
        return out;
    }

    // A table name cannot be a parameter. The argument is only compared with this list, and the
    // SQL is built from the list's own string; a new table has to be added here before it can be
    // counted.
    int64_t CountRows(const std::string& table) override {
        static const char* allowed[] = {"accounts", "mail", "conn_keys", "launch_log", "stat"};
        for (const char* t : allowed)
            if (table == t) return Run(std::string("SELECT COUNT(*) FROM ") + t, {}).Int(0, 0);
        throw std::invalid_argument("no table " + table);
    }

private:
    // Inside a group commit the write is already in a transaction (and a savepoint of its own).
    struct Txn {
        // In a group, done starts true, which turns BEGIN, COMMIT and ROLLBACK all off. A COMMIT
        // here would end the transaction of the whole group and store its other writes early.
        explicit Txn(PgStore& st) : s(st), done(st.m_grouped) {
            if (!done) s.Run("BEGIN", {});
        }
        ~Txn() {
            // Goes straight to PQexec because Run throws, and this destructor may be running while
            // another exception unwinds the stack.
            if (!done) PQclear(PQexec(s.m_c, "ROLLBACK"));
        }
        void Commit() {
            if (done) return;
            // done is set after the COMMIT has succeeded, so if it throws, the destructor still
            // sends the ROLLBACK.
            s.Run("COMMIT", {});
            done = true;
        }
        PgStore& s;
        bool done;
    };

    static std::string S(int64_t v) { return std::to_string(v); }
    // ReadAccount takes these columns by position, so the two must change together. Callers append
    // their own WHERE.
    static constexpr const char* kAccountRow =
        "SELECT id, tag, name, created, last_seen, signin_count, signin_day FROM accounts";
    static AccountRow ReadAccount(const PgResult& r, int i) {
        return {r.Int(i, 0), r.Text(i, 1), r.Text(i, 2),
                r.Int(i, 3), r.Int(i, 4),  static_cast<int32_t>(r.Int(i, 5)),
                r.Int(i, 6)};
    }

    // One transaction for a group of saves (one flush of the log for all of them). A save that
    // fails alone is rolled back to its savepoint; a failed commit fails them all.
    void SaveAll(const std::vector<SaveJob*>& group) override {
        // Set for both paths below; it makes the Txn of a store method called from within a job
        // leave the transaction to the group.
        m_grouped = true;
        // Resets the flag on every way out, exceptions included. Left set, it would make later
        // transactions outside a group run without BEGIN and COMMIT.
        struct Ungroup {
            bool& flag;
            ~Ungroup() { flag = false; }
        } ungroup{m_grouped};
        if (Pipelined(group)) return;
        std::exception_ptr failed;
        try {
            Simple("BEGIN");
            for (SaveJob* j : group) {
                // After a failed statement PostgreSQL refuses everything else in the transaction
                // until a rollback. The savepoint limits that rollback to one job, so the others
                // can still commit.
                Simple("SAVEPOINT save");
                try {
                    // Provisional until the COMMIT below; the failure path takes it back.
                    j->saved = RunSave(*j);
                    Simple("RELEASE save");
                } catch (...) {
                    j->saved = false;
                    j->error = std::current_exception();
                    // ROLLBACK TO undoes the work but keeps the savepoint, so RELEASE must follow,
                    // or one would stay open for each failed job. If either throws, the connection
                    // is in trouble and the outer catch fails the whole group.
                    Simple("ROLLBACK TO save");
                    Simple("RELEASE save");
                }
            }
            Simple("COMMIT");
            return;
        } catch (...) {
            failed = std::current_exception();
        }
        PQclear(PQexec(m_c, "ROLLBACK"));
        // Nothing was stored, so jobs marked saved are unmarked. A job that failed by itself keeps
        // its own error: if the second of three failed and then the COMMIT did too, the first and
        // third get the commit's error.
        for (SaveJob* j : group) {
            j->saved = false;
            if (!j->error) j->error = failed;
        }
    }

    // The callback commits on this connection whatever group it is handed, which may hold more
    // jobs than this one.
    bool Grouped(SaveJob& job) override {
        return m_saves.Save(job, [this](const std::vector<SaveJob*>& group) { SaveAll(group); });
    }

    // A statement of a write, and what its result tells the write.
    struct Step {
        std::string sql;
        P params;
        // A plain function pointer, so the lambdas below capture nothing and write only to the job
        // they are given. RunSave calls it straight after its statement, Pipelined after the whole
        // group has committed.
        void (*take)(SaveJob& job, const PgResult& r);
    };
    // Turns a job into statements without running any. Pipelined sends them all before it reads a
    // result, so a later statement cannot be built from an earlier one's answer; what must carry
    // over has to be done in SQL.
    static std::vector<Step> StepsOf(const SaveJob& j) {
        switch (j.op) {
            case SaveJob::Op::Record: {
                // $1 to $3 are fixed, and the optional columns append theirs from $4 on. The name
                // comes first among these, which is why it can be written as $4.
                P params{j.json, S(j.account), S(j.session)};
                std::string sql =
                    std::string("UPDATE accounts SET ") + RecordColumn(j.kind) + " = $1";
                if (j.kind == RecordKind::AllInfo) sql += ", allinfo_ver = allinfo_ver + 1";
                if (j.kind == RecordKind::AllInfo && j.name) {
                    params.push_back(*j.name);
                    sql += ", name = $4";
                }
                if (j.ranks) {
                    const char* columns[] = {"rank_map", "rank_cg", "rank_cgcp"};
                    // Numbers follow the size of params: $5 to $7 after a name, $4 to $6 without
                    // one. Each combination is a different text and so a prepared statement of its
                    // own.
                    for (size_t i = 0; i < 3; ++i) {
                        params.push_back(S((*j.ranks)[i]));
                        sql +=
                            std::string(", ") + columns[i] + " = $" + std::to_string(params.size());
                    }
                }
                // Puts the session check inside the write, so no entry can slip in between the
                // two. If the session has moved on, no row matches and saved becomes false.
                sql += " WHERE id = $2 AND ($3::bigint = 0 OR session = $3::bigint)";
                return {{std::move(sql), std::move(params),
                         [](SaveJob& job, const PgResult& r) { job.saved = r.Changed() == 1; }}};
            }
            case SaveJob::Op::NewAccount:
                return {
                    {"INSERT INTO accounts (acc_hash, created, last_seen) VALUES ($1, $2, $2) "
                     "RETURNING id",
                     {j.hash, S(j.now)},
                     [](SaveJob& job, const PgResult& r) {
                         job.result = r.Int(0, 0);
                         job.saved = true;
                     }}};
            case SaveJob::Op::Enter:
                // A new account is entered as it is made: seen now, in its first session.
                if (j.account == 0)
                    return {
                        {"INSERT INTO accounts (acc_hash, created, last_seen, session, tag) "
                         "VALUES ($1, $2, $2, 1, $3) RETURNING id, session",
                         {j.hash, S(j.now), j.tag},
                         [](SaveJob& job, const PgResult& r) {
                             job.account = r.Int(0, 0);
                             job.session = r.Int(0, 1);
                             job.saved = true;
                         }}};
                // Adds the time away to what is still unclaimed: last_seen 1000, now 1600 and 50
                // pending give 650 pending and last_seen 1600. If now is 900, GREATEST adds 0 and
                // last_seen stays 1000. The tag is filled in only while empty, as on rows that got
                // the column by its default. The new session number shuts out saves that carry the
                // old one.
                return {
                    {"UPDATE accounts SET offline_pending = offline_pending + GREATEST(0, "
                     "$1::bigint - last_seen), last_seen = GREATEST(last_seen, $1::bigint), "
                     "session = session + 1, tag = CASE WHEN tag = '' THEN $3 ELSE tag END "
                     "WHERE id = $2 RETURNING session",
                     {S(j.now), S(j.account), j.tag},
                     [](SaveJob& job, const PgResult& r) {
                         job.saved = r.Rows() > 0;
                         job.session = job.saved ? r.Int(0, 0) : 0;
                     }}};
            // Moves last_seen forward without adding to offline_pending, so time covered by
            // touches is not counted as time away by the next Enter or ClaimOffline.
            case SaveJob::Op::Touch:
                return {
                    {"UPDATE accounts SET last_seen = GREATEST(last_seen, $1::bigint) WHERE "
                     "id = $2",
                     {S(j.now), S(j.account)},
                     [](SaveJob& job, const PgResult& r) { job.saved = r.Changed() == 1; }}};
            case SaveJob::Op::ClaimOffline:
                // The amount is read first because the UPDATE sets it to 0 and RETURNING would
                // show the new value. FOR UPDATE holds the row between the two, so nothing added
                // meanwhile is lost. With 50 pending, last_seen 1000 and now 1600 the result is
                // 650, and a second claim at 1600 gives 0.
                return {{"SELECT offline_pending + GREATEST(0, $1::bigint - last_seen) FROM "
                         "accounts WHERE id = $2 FOR UPDATE",
                         {S(j.now), S(j.account)},
                         [](SaveJob& job, const PgResult& r) {
                             job.result = r.Rows() ? r.Int(0, 0) : 0;
                         }},
                        {"UPDATE accounts SET offline_pending = 0, last_seen = GREATEST(last_seen, "
                         "$1::bigint) WHERE id = $2",
                         {S(j.now), S(j.account)},
                         [](SaveJob& job, const PgResult&) { job.saved = true; }}};
            case SaveJob::Op::Call:
                break;
        }
        return {};
    }

    // Runs one job inside the transaction SaveAll has opened, one round trip for each statement.
    // The first failure throws, and SaveAll then rolls back to the job's savepoint. A Call job has
    // no statement list: it gets this store to work with and must set saved itself.
    bool RunSave(SaveJob& j) {
        if (j.op == SaveJob::Op::Call) {
            j.call(*this, j);
            return j.saved;
        }
        for (const Step& step : StepsOf(j)) step.take(j, Run(step.sql, step.params));
        return j.saved;
    }

    // The whole group in one round trip: every statement is sent at once and the results read
    // after. False, with nothing stored or set, when one failed (the savepoint path then finds
    // which write it was), the group holds a call, or the connection takes no pipeline.
    bool Pipelined(const std::vector<SaveJob*>& group) {
        std::vector<std::pair<SaveJob*, Step>> steps;
        for (SaveJob* j : group) {
            // A call may need answers while it runs, which a pipeline cannot give, so one such job
            // sends the whole group down the savepoint path.
            if (j->op == SaveJob::Op::Call) return false;
            for (Step& step : StepsOf(*j)) steps.emplace_back(j, std::move(step));
        }
        // Prepared first: nothing inside the pipeline waits for an answer.
        std::vector<const std::string*> names;
        // The pointers stay good while more statements are prepared, because an unordered_map does
        // not move its elements when it grows.
        for (const auto& [job, step] : steps)
            names.push_back(&Prepared(step.sql, static_cast<int>(step.params.size())));
        if (!PQenterPipelineMode(m_c)) return false;
        bool ok = PQsendQueryParams(m_c, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
        std::vector<const char*> values;
        for (size_t i = 0; ok && i < steps.size(); ++i) {
            // The vector is reused for each statement: libpq copies the values into its send
            // buffer during the call.
            values.clear();
            for (const std::string& v : steps[i].second.params) values.push_back(v.c_str());
            ok = PQsendQueryPrepared(m_c, names[i]->c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0);
        }
        ok = ok && PQsendQueryParams(m_c, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
        // Marks the end of the batch and flushes it. After an error the server skips everything up
        // to this mark, so the COMMIT behind a failed statement is not carried out.
        ok = ok && PQpipelineSync(m_c);
        std::vector<PgResult> results;
        if (ok) {
            // BEGIN, the steps and COMMIT: a result each, then a null; then the sync's.
            for (size_t i = 0; i < steps.size() + 2; ++i) {
                PgResult r(PQgetResult(m_c));
                // A null here means that no answer came, as on a lost connection, and counts as a
                // failure.
                const ExecStatusType st = r.r ? PQresultStatus(r.r) : PGRES_FATAL_ERROR;
                // Reading goes on after a failure: the statements behind it still report as
                // aborted, and pipeline mode cannot be left while results are waiting.
                ok = ok && (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK);
                results.push_back(std::move(r));
                while (PGresult* more = PQgetResult(m_c)) PQclear(more);
            }
            // Unlike the results above, the sync's is not followed by a null, so nothing is
            // drained after it.
            PgResult sync(PQgetResult(m_c));
            ok = ok && sync.r && PQresultStatus(sync.r) == PGRES_PIPELINE_SYNC;
        }
        PQexitPipelineMode(m_c);
        if (!ok) {
            // A failed statement leaves the transaction from BEGIN open and aborted. It has to end
            // before the savepoint path sends its own BEGIN.
            PQclear(PQexec(m_c, "ROLLBACK"));
            return false;
        }
        // Result 0 belongs to BEGIN, so step i has result i + 1; with 3 steps, result 4 is the
        // COMMIT's. Jobs are written to from here on and not before, so a false return leaves them
        // untouched for the second attempt.
        for (size_t i = 0; i < steps.size(); ++i)
            steps[i].second.take(*steps[i].first, results[i + 1]);
        return true;
    }

    // Reads the record, lets the callback work out the new one and writes it back. It must run
    // inside a transaction: the FOR UPDATE lock lasts until its end and keeps a save from landing
    // between the read and the write. When the callback returns nothing, the record stays as it
    // is.
    void Credit(int64_t account, const std::string& gold, int32_t diamond, const CreditFn& credit) {
        if ((gold.empty() && diamond == 0) || !credit) return;
        PgResult r = Run("SELECT allinfo FROM accounts WHERE id = $1 FOR UPDATE", {S(account)});
        if (r.Rows() == 0 || r.IsNull(0, 0)) return;
        std::optional<std::string> next = credit(r.Text(0, 0), gold, diamond);
        if (!next) return;
        Run("UPDATE accounts SET allinfo = $1, allinfo_ver = allinfo_ver + 1 WHERE id = $2",
            {*next, S(account)});
    }

    // Reads columns by position; the four mail queries list id, created, state, diamond, gold,
    // title and body in this order.
    static std::vector<MailRow> Rows(const PgResult& r) {
        std::vector<MailRow> out;
        for (int i = 0; i < r.Rows(); ++i) {
            MailRow m;
            m.id = r.Int(i, 0);
            m.createTime = r.Int(i, 1);
            m.state = static_cast<int32_t>(r.Int(i, 2));
            m.diamond = static_cast<int32_t>(r.Int(i, 3));
            m.gold = r.Text(i, 4);
            m.title = r.Text(i, 5);
            m.text = r.Text(i, 6);
            out.push_back(std::move(m));
        }
        return out;
    }

    // For setup scripts and transaction commands, sent unprepared. With several statements in one
    // string PQexec stops at the first error and returns the last result, so one status check
    // covers them all.
    void Simple(const char* sql) {
        PgResult r(PQexec(m_c, sql));
        ExecStatusType st = PQresultStatus(r.r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            Metrics::instance().StorageFailed();
            // Errors raised by libpq itself, such as a lost connection, carry no SQLSTATE, so the
            // null falls through to the plain StoreError.
            const char* state = PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
            if (state && std::string_view(state) == "53100")  // disk_full, at a commit too
                throw StoreFull(std::string("postgresql: ") + PQerrorMessage(m_c));
            throw StoreError(std::string("postgresql: ") + PQerrorMessage(m_c));
        }
    }

    // The name of the statement, prepared on first use.
    const std::string& Prepared(const std::string& sql, int params) {
        // The SQL text is the key and entries are not removed, so values belong in parameters: a
        // value joined into the text would add a statement here and on the server each time it
        // changed.
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            // Names run s0, s1, s2. The map does not shrink, so its size is a number not yet
            // taken; a failed prepare adds no entry and leaves its number for the next.
            std::string name = "s" + std::to_string(m_prepared.size());
            // No parameter types are given, so the server infers them from the SQL; casts such as
            // $1::bigint settle the type where the query states it outright.
            PgResult p(PQprepare(m_c, name.c_str(), sql.c_str(), params, nullptr));
            if (PQresultStatus(p.r) != PGRES_COMMAND_OK)
                throw StoreError(std::string("postgresql prepare: ") + PQerrorMessage(m_c));
            it = m_prepared.emplace(sql, name).first;
        }
        return it->second;
    }

    // Sends every parameter as text and asks for text back, which is why callers turn numbers into
    // strings with S(). There is no way to pass NULL: each entry becomes a real string, possibly
    // an empty one.
    PgResult Run(const std::string& sql, const P& params) {
        const std::string& name = Prepared(sql, static_cast<int>(params.size()));
        // Holds pointers into params, which must stay unchanged until PQexecPrepared returns.
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const std::string& p : params) values.push_back(p.c_str());
        PgResult r(PQexecPrepared(m_c, name.c_str(), static_cast<int>(params.size()), values.data(),
                                  nullptr, nullptr, 0));
        ExecStatusType st = PQresultStatus(r.r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            Metrics::instance().StorageFailed();
            const char* state = PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
            if (state && std::string_view(state) == "53100")  // disk_full
                throw StoreFull(std::string("postgresql: ") + PQerrorMessage(m_c));
            throw StoreError(std::string("postgresql: ") + PQerrorMessage(m_c));
        }
        return r;
    }

    // A reference obtained by URL and not owned, so it must outlive this store.
    GroupCommit& m_saves;
    PGconn* m_c = nullptr;
    // SQL text to statement name. Prepared statements belong to one database session, so the map
    // lives and dies with the connection.
    std::unordered_map<std::string, std::string> m_prepared;
    bool m_grouped = false;  // while this connection commits a group
};

}  // namespace

// ---- opening ------------------------------------------------------------------------------------

std::unique_ptr<Store> OpenPgStore(const std::string& url) {
    // Connects and brings the schema up to date before returning; a failure of either comes out as
    // an exception, not as a null pointer.
    return std::make_unique<PgStore>(url);
}

}  // namespace catsrv
