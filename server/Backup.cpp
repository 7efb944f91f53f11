#include "server/Backup.h"
#include "server/Errors.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace catsrv {

namespace {

struct Db {
    sqlite3* db = nullptr;
    Db(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            std::string why = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw SetupError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db, 10000);
    }
    ~Db() { sqlite3_close(db); }
    std::string One(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            throw SetupError(sqlite3_errmsg(db));
        std::string out;
        if (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        } else {
            std::string why = sqlite3_errmsg(db);
            sqlite3_finalize(s);
            throw SetupError(why);
        }
        sqlite3_finalize(s);
        return out;
    }
};

void Copy(Db& from, Db& to, const std::string& what) {
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b) throw SetupError(what + ": " + sqlite3_errmsg(to.db));
    // All pages in one step: the source is read in one transaction, so the copy is consistent
    // however the server writes meanwhile (in WAL mode writers do not wait for it).
    int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) throw SetupError(what + ": " + sqlite3_errstr(rc));
}

// A file that opens as SQLite, checks out and holds the game's accounts table.
long long CheckedAccounts(Db& db, const std::string& path) {
    std::string check;
    try {
        check = db.One("PRAGMA integrity_check");
    } catch (const std::exception& e) {
        throw SetupError(path + " is not a catserver database: " + e.what());
    }
    if (check != "ok") throw SetupError(path + " fails its integrity check: " + check);
    try {
        return std::stoll(db.One("SELECT COUNT(*) FROM accounts"));
    } catch (const std::exception&) {
        throw SetupError(path + " has no accounts table: not a catserver database");
    }
}

}  // namespace

long long BackupSqlite(const std::string& from, const std::string& to) {
    if (!std::filesystem::is_regular_file(from)) throw SetupError("no database at " + from);
    const std::string tmp = to + ".part";
    std::filesystem::remove(tmp);
    long long accounts = 0;
    {
        Db src(from, SQLITE_OPEN_READONLY);
        Db dst(tmp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        Copy(src, dst, "backup of " + from);
        accounts = CheckedAccounts(dst, tmp);
    }
    std::filesystem::rename(tmp, to);
    return accounts;
}

void RestoreSqlite(const std::string& from, const std::string& to) {
    if (!std::filesystem::is_regular_file(from)) throw SetupError("no backup at " + from);
    Db src(from, SQLITE_OPEN_READONLY);
    CheckedAccounts(src, from);
    // Written through SQLite into the database itself, so a write-ahead log left beside it
    // cannot be replayed onto the restored pages.
    Db dst(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Copy(src, dst, "restore into " + to);
    CheckedAccounts(dst, to);
}

std::string IntegrityCheck(const std::string& path) {
    Db db(path, SQLITE_OPEN_READONLY);
    return db.One("PRAGMA integrity_check");
}

int LockDataFolder(const std::string& dir, bool exclusive) {
    const std::string path = (std::filesystem::path(dir) / "catserver.lock").string();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw SetupError("cannot open " + path);
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace catsrv
