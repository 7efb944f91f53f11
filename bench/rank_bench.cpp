// The storage work of one MAPRNAKLIST request: the top 50 of a list and the asking player's own
// place, for random players of `--accounts` (100,000), alternating the map and challenge lists.
// "counts" is catserver's place from the per-result counts; "scan" is the earlier place query,
// which counted every account ahead of the player, on the same database in the same run. Before
// timing, the places of 200 players are checked against a count over the accounts, and every
// timed request must return a full top list; a miss exits 1.
//
//   build/bench/rank_time [--accounts 100000] [--requests 3000] [--only sqlite|postgresql]
//   build/bench/rank_time --smoke      a small run of both paths, for CI
// Sections: options, raw SQL, measuring, main.

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Log.h"
#include "server/PgCluster.h"
#include "server/Store.h"

using namespace catsrv;

namespace {

// ---- options ------------------------------------------------------------------------------------

struct Options {
    int accounts = 100000;
    int requests = 3000;
    std::string only;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](int& v) {
            if (i + 1 >= argc) return false;
            v = std::atoi(argv[++i]);
            return v > 0;
        };
        if (a == "--smoke") {
            o.accounts = 5000;
            o.requests = 200;
        } else if (a == "--accounts") {
            if (!next(o.accounts)) return false;
        } else if (a == "--requests") {
            if (!next(o.requests)) return false;
        } else if (a == "--only" && i + 1 < argc) {
            o.only = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// ---- raw SQL ------------------------------------------------------------------------------------

// What the bench asks of a database besides the Store: the bulk fill, the check's count and the
// earlier place query, each with its one integer answer.
class Raw {
public:
    virtual ~Raw() = default;
    virtual void Exec(const std::string& sql) = 0;
    // The first column of the first row of a query with integer parameters.
    virtual int64_t Int(const std::string& sql, const std::vector<int64_t>& params) = 0;
};

class RawSqlite final : public Raw {
public:
    explicit RawSqlite(const std::string& path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~RawSqlite() override {
        for (auto& [sql, s] : m_stmts) sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    void Exec(const std::string& sql) override {
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string why = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error("sqlite: " + why);
        }
    }
    int64_t Int(const std::string& sql, const std::vector<int64_t>& params) override {
        sqlite3_stmt*& s = m_stmts[sql];
        if (!s && sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(m_db));
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_int64(s, static_cast<int>(i + 1), params[i]);
        if (sqlite3_step(s) != SQLITE_ROW) {
            std::string why = sqlite3_errmsg(m_db);
            sqlite3_reset(s);
            throw std::runtime_error("sqlite: " + why);
        }
        const int64_t v = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        return v;
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_stmts;
};

class RawPg final : public Raw {
public:
    explicit RawPg(const std::string& url) : m_c(PQconnectdb(url.c_str())) {
        if (PQstatus(m_c) != CONNECTION_OK)
            throw std::runtime_error(std::string("postgresql: ") + PQerrorMessage(m_c));
    }
    ~RawPg() override { PQfinish(m_c); }
    void Exec(const std::string& sql) override {
        PGresult* r = PQexec(m_c, sql.c_str());
        const bool ok =
            PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        if (!ok) throw std::runtime_error(std::string("postgresql: ") + PQerrorMessage(m_c));
    }
    int64_t Int(const std::string& sql, const std::vector<int64_t>& params) override {
        auto [it, fresh] = m_names.emplace(sql, "q" + std::to_string(m_names.size()));
        if (fresh) {
            PGresult* p = PQprepare(m_c, it->second.c_str(), sql.c_str(),
                                    static_cast<int>(params.size()), nullptr);
            PQclear(p);
        }
        std::vector<std::string> text;
        for (int64_t v : params) text.push_back(std::to_string(v));
        std::vector<const char*> values;
        for (const auto& t : text) values.push_back(t.c_str());
        PGresult* r = PQexecPrepared(m_c, it->second.c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) == 0) {
            std::string why = PQerrorMessage(m_c);
            PQclear(r);
            throw std::runtime_error("postgresql: " + why);
        }
        const int64_t v = std::stoll(PQgetvalue(r, 0, 0));
        PQclear(r);
        return v;
    }

private:
    PGconn* m_c;
    std::map<std::string, std::string> m_names;
};

// ---- measuring ----------------------------------------------------------------------------------

// The results: 36 map levels, and 50 challenge levels of 5 stages, spread by a hash of the id so
// neighbours differ; every tenth account has no challenge result.
std::string FillSql(bool pg, int n) {
    const std::string rows =
        pg ? "INSERT INTO accounts (acc_hash, created, last_seen, name) SELECT 'bench' || g, 0, 0, "
             "'P' || g FROM generate_series(1, " +
                 std::to_string(n) + ") AS g;"
           : "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < " +
                 std::to_string(n) +
                 ") INSERT INTO accounts (acc_hash, created, last_seen, name) SELECT 'bench' || n, "
                 "0, 0, 'P' || n FROM g;";
    return "BEGIN;" + rows +
           "UPDATE accounts SET rank_map = 1 + (id * 7919) % 36, rank_cg = CASE WHEN id % 10 = 0 "
           "THEN 0 ELSE 1 + (id * 104729) % 50 END, rank_cgcp = (id * 31) % 5;COMMIT;";
}

// The earlier place: one more than the accounts ahead, equal results ordered by id.
const char* kScanPlace[2] = {
    "SELECT COUNT(*) FROM accounts WHERE rank_map > $1 OR (rank_map = $1 AND id < $2)",
    "SELECT COUNT(*) FROM accounts WHERE rank_cg > $1 OR (rank_cg = $1 AND (rank_cgcp > $2 OR "
    "(rank_cgcp = $2 AND id < $3)))"};
// The place as catserver defines it, counted over the accounts: for the check.
const char* kTruePlace[2] = {
    "SELECT COUNT(*) FROM accounts WHERE rank_map > $1",
    "SELECT COUNT(*) FROM accounts WHERE rank_cg > $1 OR (rank_cg = $1 AND rank_cgcp > $2)"};

// The parameters of those queries: the result, its stage for list 3, then the account if asked.
std::vector<int64_t> Params(int type, const RankRow& r, int64_t account = 0) {
    std::vector<int64_t> p{r.num};
    if (type == 3) p.push_back(r.cgCp);
    if (account) p.push_back(account);
    return p;
}

std::string Dialect(std::string sql, bool pg) {
    if (pg) return sql;
    for (const char* p : {"$1", "$2", "$3"})
        for (size_t at = sql.find(p); at != std::string::npos; at = sql.find(p))
            sql.replace(at, 2, std::string("?") + p[1]);
    return sql;
}

struct Figures {
    double p50 = 0, p99 = 0;
};

Figures Percentiles(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) {
        return us[std::min(us.size() - 1, static_cast<size_t>(q * us.size()))];
    };
    return {at(0.50), at(0.99)};
}

// Times `requests` requests; false when one of them came back without its top list.
bool Time(int requests, int accounts, const std::function<bool(int64_t, int)>& request,
          Figures& out) {
    std::mt19937_64 rng(17);
    std::vector<double> us;
    us.reserve(static_cast<size_t>(requests));
    for (int i = 0; i < requests; ++i) {
        const int64_t account = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(accounts));
        const int type = i % 2 ? 3 : 1;
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = request(account, type);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                .count());
        if (!ok) return false;
    }
    out = Percentiles(std::move(us));
    return true;
}

// One backend: fill, check, time both place queries. False when a check failed.
bool Run(const char* label, bool pg, const std::string& address, const Options& o) {
    std::unique_ptr<Store> store = OpenStore(address);  // the schema, the counts, the trigger
    std::unique_ptr<Raw> raw;
    if (pg)
        raw = std::make_unique<RawPg>(address);
    else
        raw = std::make_unique<RawSqlite>(address);
    raw->Exec(FillSql(pg, o.accounts));
    // As autovacuum leaves a live database: the fill left a dead row version per change.
    if (pg) raw->Exec("VACUUM ANALYZE");

    std::mt19937_64 rng(5);
    for (int i = 0; i < 200; ++i) {
        const int64_t account = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(o.accounts));
        const int type = i % 2 ? 3 : 1;
        auto got = store->RankOf(account, type);
        if (!got) return false;
        const RankRow& r = got->second;
        if (r.num <= 0) continue;
        const int64_t want = 1 + raw->Int(Dialect(kTruePlace[type == 3], pg), Params(type, r));
        if (got->first != want) {
            std::fprintf(stderr, "%s: account %lld list %d has place %d, the accounts say %lld\n",
                         label, static_cast<long long>(account), type, got->first,
                         static_cast<long long>(want));
            return false;
        }
    }

    auto top = [&](int type) { return store->TopRanks(type, 50).size() == 50; };
    Figures counts, scan;
    const bool ok =
        Time(
            o.requests, o.accounts,
            [&](int64_t account, int type) { return top(type) && store->RankOf(account, type); },
            counts) &&
        Time(
            o.requests, o.accounts,
            [&](int64_t account, int type) {
                auto own = store->RankOf(account, type);  // the own row, as the old query read it
                if (!own || !top(type)) return false;
                const RankRow& r = own->second;
                if (r.num > 0)
                    raw->Int(Dialect(kScanPlace[type == 3], pg), Params(type, r, account));
                return true;
            },
            scan);
    if (!ok) {
        std::fprintf(stderr, "%s: a request came back without its top 50\n", label);
        return false;
    }
    std::printf(
        "%-10s %7d accounts  counts: p50 %7.1f us  p99 %7.1f us   scan: p50 %8.1f us  p99 "
        "%8.1f us\n",
        label, o.accounts, counts.p50, counts.p99, scan.p50, scan.p99);
    return true;
}

}  // namespace

// ---- main ---------------------------------------------------------------------------------------

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: rank_time [--accounts N] [--requests N] [--only sqlite|postgresql] "
                     "[--smoke]\n");
        return 2;
    }
    SetLogQuiet(true);
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rank-time-" + std::to_string(static_cast<long long>(::getpid())));
    std::filesystem::create_directories(dir);
    int failed = 0;
    try {
        if (o.only.empty() || o.only == "sqlite")
            failed += !Run("sqlite", false, (dir / "ranks.sqlite").string(), o);
        if (o.only.empty() || o.only == "postgresql") {
            auto cluster = PgCluster::Start();
            if (!cluster) {
                std::fprintf(stderr, "postgresql: no cluster: %s\n", cluster.error().c_str());
                ++failed;
            } else {
                failed += !Run("postgresql", true, (*cluster)->url(), o);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rank_time: %s\n", e.what());
        ++failed;
    }
    std::filesystem::remove_all(dir);
    return failed ? 1 : 0;
}
