/*
 * Wraps a player's small writes as SaveJob values and hands them to the virtual Grouped, and
 * builds the SQL text both databases share. A job lives on the caller's stack and goes to Grouped
 * by reference, so its answer can be read from the same object once that call returns; a failed
 * write arrives as an exception instead. The schema functions return text and run nothing
 * themselves. The rank count statements depend on each other: the fill and the move must agree on
 * which accounts count as ranked and under which key.
 */
#include "server/Store.h"

#include <string_view>

namespace catsrv {

// The callback runs when the job is committed, not here, so whatever it captures by reference must
// live until then. Only `op` and `call` are set; the other fields keep their defaults.
SaveJob CallJob(std::function<void(Store& committing, SaveJob& job)> call) {
    SaveJob job;
    job.op = SaveJob::Op::Call;
    job.call = std::move(call);
    return job;
}

int64_t Store::CreateAccount(const std::string& nameHash, int64_t now) {
    SaveJob job;
    job.op = SaveJob::Op::NewAccount;
    job.hash = nameHash;
    job.now = now;
    Grouped(job);
    return job.result;
}

// The answer comes back in `session`, not in `result` as for the other writes. `hash` stays empty
// here, so `account` must be an existing id: the form with account 0 needs a hash to create one.
int64_t Store::Enter(int64_t account, int64_t now, const std::string& tag) {
    SaveJob job;
    job.op = SaveJob::Op::Enter;
    job.account = account;
    job.now = now;
    job.tag = tag;
    Grouped(job);
    return job.session;
}

void Store::Touch(int64_t account, int64_t now) {
    SaveJob job;
    job.op = SaveJob::Op::Touch;
    job.account = account;
    job.now = now;
    Grouped(job);
}

int64_t Store::ClaimOffline(int64_t account, int64_t now) {
    SaveJob job;
    job.op = SaveJob::Op::ClaimOffline;
    job.account = account;
    job.now = now;
    Grouped(job);
    return job.result;
}

std::unique_ptr<Store> OpenStore(const std::string& address) {
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
        return OpenPgStore(address);
    return OpenSqliteStore(address);
}

std::string StoreSchema(std::string_view serialKey, std::string_view bigInt,
                        std::string_view addTag) {
    // @TAG stands between the accounts table and the index on its `tag` column because CREATE
    // TABLE IF NOT EXISTS leaves an older table as it is; the column has to be added before the
    // index can name it.
    static const std::string kTables = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
  id @ID,
  acc_hash TEXT NOT NULL UNIQUE,
  created @BIG NOT NULL,
  last_seen @BIG NOT NULL,
  offline_pending @BIG NOT NULL DEFAULT 0,
  allinfo TEXT, allinfo_ver @BIG NOT NULL DEFAULT 0,
  tasks TEXT, playinfo TEXT,
  name TEXT NOT NULL DEFAULT '',
  rank_map INTEGER NOT NULL DEFAULT 0,
  rank_cg INTEGER NOT NULL DEFAULT 0,
  rank_cgcp INTEGER NOT NULL DEFAULT 0,
  signin_count INTEGER NOT NULL DEFAULT 0,
  signin_day @BIG NOT NULL DEFAULT -1,
  spin_day @BIG NOT NULL DEFAULT -1,
  spin_used INTEGER NOT NULL DEFAULT 0,
  session @BIG NOT NULL DEFAULT 0,
  tag TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS accounts_rank_map ON accounts (rank_map DESC, id);
CREATE INDEX IF NOT EXISTS accounts_rank_cg ON accounts (rank_cg DESC, rank_cgcp DESC, id);
@TAG
CREATE INDEX IF NOT EXISTS accounts_tag ON accounts (tag);
CREATE TABLE IF NOT EXISTS mail (
  id @ID,
  account @BIG NOT NULL,
  created @BIG NOT NULL,
  state INTEGER NOT NULL DEFAULT 0,
  gold TEXT NOT NULL DEFAULT '',
  diamond INTEGER NOT NULL DEFAULT 0,
  title TEXT NOT NULL, body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS mail_account ON mail (account, id);
CREATE TABLE IF NOT EXISTS conn_keys (
  id @ID,
  first INTEGER NOT NULL, sa1 TEXT NOT NULL, sa2 TEXT NOT NULL, issued @BIG NOT NULL);
CREATE INDEX IF NOT EXISTS conn_keys_first ON conn_keys (first, id);
CREATE TABLE IF NOT EXISTS launch_log (
  id @ID, at @BIG NOT NULL, ver TEXT, cid INTEGER,
  device TEXT, name TEXT, stack TEXT, peer TEXT);
CREATE TABLE IF NOT EXISTS stat (
  id @ID, at @BIG NOT NULL, event TEXT, did TEXT, os TEXT,
  other TEXT, peer TEXT);
)SQL";
    std::string out = kTables;
    // @TAG goes first so that an @ID or @BIG inside `addTag` is expanded by the later passes. Each
    // search resumes behind the inserted text, so a value that contains its own placeholder cannot
    // loop forever.
    for (const auto& [word, value] : {std::pair{std::string_view("@TAG"), addTag},
                                      std::pair{std::string_view("@ID"), serialKey},
                                      std::pair{std::string_view("@BIG"), bigInt}})
        for (size_t at = out.find(word); at != std::string::npos;
             at = out.find(word, at + value.size()))
            out.replace(at, word.size(), value);
    return out;
}

std::string RankCountsTable(std::string_view bigInt) {
    // list 1: num = highest map level, cgcp 0; list 3: num = challenge level, cgcp = stage.
    return "CREATE TABLE IF NOT EXISTS rank_counts (list INTEGER NOT NULL, num INTEGER NOT NULL, "
           "cgcp INTEGER NOT NULL, players " +
           std::string(bigInt) + " NOT NULL, PRIMARY KEY (list, num, cgcp));";
}

// Each list gives a -1 for the old result and a +1 for the new one, summed per key. If rank_map
// goes from 5 to 7, bucket (1, 5, 0) loses a player and (1, 7, 0) gains one, while an unchanged
// challenge result sums to 0 and HAVING drops it. A first result, from 0 to 3, yields only the +1.
// A bucket that falls to 0 players keeps its row.
const char* RankCountsMove() {
    // An account is ranked in a list while its level there is above 0.
    return "INSERT INTO rank_counts (list, num, cgcp, players) "
           "SELECT list, num, cgcp, SUM(delta) FROM ("
           "SELECT 1 AS list, OLD.rank_map AS num, 0 AS cgcp, -1 AS delta "
           "UNION ALL SELECT 1, NEW.rank_map, 0, 1 "
           "UNION ALL SELECT 3, OLD.rank_cg, OLD.rank_cgcp, -1 "
           "UNION ALL SELECT 3, NEW.rank_cg, NEW.rank_cgcp, 1) AS moves "
           "WHERE num > 0 GROUP BY list, num, cgcp HAVING SUM(delta) <> 0 "
           "ORDER BY list, num, cgcp "
           "ON CONFLICT (list, num, cgcp) DO UPDATE SET players = rank_counts.players + "
           "excluded.players;";
}

const char* RankCountsFill() {
    // The old counts go first, since the plain inserts would otherwise collide with the primary
    // key on a second run. The `> 0` filters must match the one in RankCountsMove, or later moves
    // would subtract accounts that were not counted.
    return "DELETE FROM rank_counts;"
           "INSERT INTO rank_counts (list, num, cgcp, players) SELECT 1, rank_map, 0, COUNT(*) "
           "FROM accounts WHERE rank_map > 0 GROUP BY rank_map;"
           "INSERT INTO rank_counts (list, num, cgcp, players) SELECT 3, rank_cg, rank_cgcp, "
           "COUNT(*) FROM accounts WHERE rank_cg > 0 GROUP BY rank_cg, rank_cgcp;";
}

const char* RecordColumn(RecordKind kind) {
    switch (kind) {
        case RecordKind::AllInfo:
            return "allinfo";
        case RecordKind::Tasks:
            return "tasks";
        case RecordKind::PlayInfo:
            return "playinfo";
    }
    // Reached only with a value outside the enum; the switch has no default, so compilers can warn
    // when a new kind is not handled.
    return "allinfo";
}

}  // namespace catsrv
