/*
 * Keeps typed settings in memory and mirrors them to one SQLite table. Opening checks the file,
 * then loads its rows into values_, which serves the reads from then on. A write changes values_
 * at once and also queues the change in pending_, with deleteAll_ standing for a wipe that comes
 * before the queued changes. save() replays that queue in one transaction and empties it only
 * after the commit. When opening fails, db_ stays null; reads and writes then still work, but a
 * save with changes reports failure.
 */
#include "engine/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/log/Log.h"
#include "engine/time/Clock.h"

namespace engine {
namespace {

// These numbers are stored in the type column, so changing one would make existing rows fail the
// checks in loadAll.
enum class ValueType : int { String = 0, Int = 1, Float = 2 };

// Failures that mean the file itself is broken, as opposed to busy or not allowed.
bool isCorruption(int rc) {
    // Extended result codes keep the primary code in the low byte: 267 (SQLITE_CORRUPT_VTAB) &
    // 0xff gives 11, SQLITE_CORRUPT, while 517 (SQLITE_BUSY_SNAPSHOT) gives 5, SQLITE_BUSY, which
    // is not corruption.
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT ||
           primary == SQLITE_ERROR;
}

// Owns one prepared statement and finalizes it on every way out of a scope. If preparing fails,
// get() is null, so check ok() before stepping; finalizing null does nothing.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return rc_ == SQLITE_OK; }
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

// SQLite's integrity report lists every damaged page; the log needs only its start.
std::string oneLine(std::string_view text) {
    // A report of 200 characters becomes its first 160 plus "...", with line breaks turned into
    // semicolons.
    constexpr size_t kMax = 160;
    std::string out;
    for (char c : text.substr(0, kMax)) out += (c == '\n') ? ';' : c;
    if (text.size() > kMax) out += "...";
    return out;
}

}  // namespace

// Only a file judged corrupt is moved aside, and the open is retried just once. A Failed result,
// such as a busy or forbidden file, leaves the file where it is. Whatever is still not Ok after
// that ends in memory-only mode.
PrefsStore::PrefsStore(std::filesystem::path file, int busyTimeoutMs)
    : file_(std::move(file)), busyTimeoutMs_(busyTimeoutMs) {
    std::string reason;
    Opened opened = openFile(reason);
    if (opened == Opened::Corrupt) {
        moveCorruptFileAside(reason);
        opened = openFile(reason);
    }
    if (opened != Opened::Ok) {
        Log::errorf("Prefs: cannot open {} ({}); settings are kept in memory only", file_.string(),
                    reason);
    }
}

PrefsStore::~PrefsStore() {
    if (hasUnsavedChanges()) save();
    closeFile();
}

PrefsStore::Opened PrefsStore::openFile(std::string& reason) {
    // The constructor may call this a second time, after a first attempt that had already loaded
    // some rows.
    values_.clear();
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    // Takes the message before closeFile drops the handle it comes from. A path with no file
    // behind it counts as Failed, since there is nothing to move aside.
    auto fail = [&](int rc, const std::string& what) {
        reason = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        closeFile();
        std::error_code missing;
        bool exists = std::filesystem::exists(file_, missing);
        return exists && isCorruption(rc) ? Opened::Corrupt : Opened::Failed;
    };

    int rc =
        sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "open");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs_);

    // Checked before anything is written, so a broken file is kept aside as it was.
    {
        // A sound database answers with the single row "ok"; otherwise the rows describe damage,
        // and the first is enough for the reason.
        Statement check(db_, "PRAGMA quick_check");
        if (!check.ok()) return fail(check.rc(), "quick_check");
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, "quick_check");
        auto result = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (!result || std::string_view(result) != "ok") {
            reason = "quick_check: " + oneLine(result ? result : "failed");
            closeFile();
            return Opened::Corrupt;
        }
    }
    // A new file has no table yet, so a missing one passes here. The check must come before the
    // setup, because CREATE TABLE IF NOT EXISTS would silently accept a table of another shape.
    if (!hasExpectedShape(true)) {
        reason = "the prefs table has another shape";
        closeFile();
        return Opened::Corrupt;
    }
    // The value column has no type, so SQLite stores what is bound without converting it, and no
    // NOT NULL, because NaN is stored as NULL.
    const char* setup[] = {
        "PRAGMA journal_mode=WAL",
        "PRAGMA synchronous=FULL",
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
        "value)",
    };
    for (const char* sql : setup) {
        rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc, sql);
    }
    if (!hasExpectedShape(false)) return fail(SQLITE_CORRUPT, "creating the table");
    if (!loadAll()) return fail(SQLITE_CORRUPT, "reading the table");
    return Opened::Ok;
}

// Builds a text such as "key:1 type:0 value:0 " from the column names and their place in the
// primary key (0 for none), then compares it whole. Declared column types are not compared.
bool PrefsStore::hasExpectedShape(bool allowMissing) {
    Statement info(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    if (!info.ok()) return false;
    std::string shape;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        auto name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        shape += std::string(name ? name : "?") + ":" +
                 std::to_string(sqlite3_column_int(info.get(), 1)) + " ";
    }
    return shape == "key:1 type:0 value:0 " || (allowMissing && shape.empty());
}

bool PrefsStore::loadAll() {
    Statement select(db_, "SELECT key, type, value FROM prefs");
    if (!select.ok()) return false;
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = select.get();
        auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        // The length comes from SQLite and not from a terminator, so a key with an embedded NUL is
        // kept whole.
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        int type = sqlite3_column_int(s, 1);
        int storage = sqlite3_column_type(s, 2);
        // The type tag and SQLite's own storage class must agree. A row tagged Int that holds
        // 3000000000 does not fit int32_t and falls through to the warning, while a Float row
        // holding the integer 2 reads as 2.0.
        if (type == static_cast<int>(ValueType::String) && storage == SQLITE_TEXT) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
            values_.emplace(key,
                            std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, 2))));
        } else if (type == static_cast<int>(ValueType::Int) && storage == SQLITE_INTEGER &&
                   std::in_range<int32_t>(sqlite3_column_int64(s, 2))) {
            values_.emplace(key, static_cast<int32_t>(sqlite3_column_int64(s, 2)));
        } else if (type == static_cast<int>(ValueType::Float) &&
                   (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            values_.emplace(key, static_cast<float>(sqlite3_column_double(s, 2)));
        } else if (type == static_cast<int>(ValueType::Float) && storage == SQLITE_NULL) {
            // SQLite keeps NaN as NULL.
            values_.emplace(key, std::numeric_limits<float>::quiet_NaN());
        } else {
            // The skipped row stays in the file until its key is set or deleted or everything is
            // deleted, as save() writes only queued changes.
            Log::warningf("Prefs: ignoring unreadable value of '{}' in {}", key, file_.string());
        }
    }
    // Anything but SQLITE_DONE means the loop stopped on an error with rows possibly unread.
    return rc == SQLITE_DONE;
}

void PrefsStore::closeFile() {
    // The v2 close is needed because openFile can get here while a Statement is still alive;
    // SQLite then frees the connection once that statement is finalized.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Expects the database to be closed already. If "prefs.db.corrupt-1700000000" is taken, the name
// gets "-1", then "-2", so an earlier copy is not overwritten.
void PrefsStore::moveCorruptFileAside(const std::string& reason) {
    std::string base = file_.string() + ".corrupt-" + std::to_string(clock().unixSeconds());
    std::string target = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(target, ec); ++n)
        target = base + "-" + std::to_string(n);
    std::filesystem::rename(file_, target, ec);
    if (ec) {
        Log::errorf("Prefs: {} is unreadable ({}) and could not be moved aside: {}", file_.string(),
                    reason, ec.message());
        return;
    }
    // The write-ahead log may hold committed data of the old file, so it follows under the
    // matching name and cannot be taken for the fresh store's log. The -shm file is only an index
    // that SQLite rebuilds. Either may be absent, so errors are ignored.
    std::error_code ignored;
    std::filesystem::rename(file_.string() + "-wal", target + "-wal", ignored);
    std::filesystem::remove(file_.string() + "-shm", ignored);
    Log::errorf("Prefs: {} is unreadable ({}); kept as {} and starting a fresh store",
                file_.string(), reason, target);
}

// Looks only in values_, which already includes unsaved changes. The pointer is good until that
// key is erased.
const PrefsStore::Value* PrefsStore::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::string PrefsStore::getString(std::string_view key, std::string_view defaultValue) const {
    const Value* v = find(key);
    if (auto s = v ? std::get_if<std::string>(v) : nullptr) return *s;
    return std::string(defaultValue);
}

int32_t PrefsStore::getInt(std::string_view key, int32_t defaultValue) const {
    const Value* v = find(key);
    if (auto i = v ? std::get_if<int32_t>(v) : nullptr) return *i;
    return defaultValue;
}

float PrefsStore::getFloat(std::string_view key, float defaultValue) const {
    const Value* v = find(key);
    if (auto f = v ? std::get_if<float>(v) : nullptr) return *f;
    return defaultValue;
}

void PrefsStore::put(std::string_view key, Value value) {
    // Copied here first and moved on the next line; the other order would store a moved-from
    // value. Setting a key to 1, 2 and 3 between saves leaves one queued write of 3.
    values_.insert_or_assign(std::string(key), value);
    pending_.insert_or_assign(std::string(key), std::move(value));
}

void PrefsStore::setString(std::string_view key, std::string_view value) {
    put(key, std::string(value));
}
void PrefsStore::setInt(std::string_view key, int32_t value) {
    put(key, value);
}
void PrefsStore::setFloat(std::string_view key, float value) {
    put(key, value);
}

bool PrefsStore::hasKey(std::string_view key) const {
    return find(key) != nullptr;
}

void PrefsStore::deleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    // Queued even when the key is not in values_, since the file may hold a row that loadAll
    // skipped.
    pending_.insert_or_assign(std::string(key), std::nullopt);
}

void PrefsStore::deleteAll() {
    values_.clear();
    // Earlier queued changes are moot once the table is wiped. Setting "a", calling deleteAll and
    // setting "b" saves as a wipe followed by "b" alone.
    pending_.clear();
    deleteAll_ = true;
}

bool PrefsStore::save() {
    if (!hasUnsavedChanges()) return true;
    if (!db_) {
        lastError_ = file_.string() + " could not be opened";
        Log::errorf("Prefs: not saved, {}", lastError_);
        return false;
    }
    if (!writePending()) return false;
    // Reached only after the commit, so a failed save keeps the whole queue for the next try.
    pending_.clear();
    deleteAll_ = false;
    lastError_.clear();
    return true;
}

bool PrefsStore::writePending() {
    // Reads the error text before the rollback, which would replace it. The rollback also ends the
    // transaction, without which the next BEGIN would fail.
    auto failed = [this](const char* what) {
        lastError_ = "saving " + file_.string() + " failed at " + what + ": " + sqlite3_errmsg(db_);
        Log::errorf("Prefs: {}", lastError_);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // IMMEDIATE takes the write lock now, so waiting for another process, up to busyTimeoutMs_,
    // happens before any change is made. On failure no transaction is open, hence no rollback.
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        lastError_ = "saving " + file_.string() + " failed to begin: " + sqlite3_errmsg(db_);
        Log::errorf("Prefs: {}", lastError_);
        return false;
    }
    if (deleteAll_ &&
        sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failed("delete all");
    }
    Statement upsert(db_,
                     "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert.ok() || !remove.ok()) return failed("prepare");

    for (const auto& [key, change] : pending_) {
        sqlite3_stmt* s = change ? upsert.get() : remove.get();
        // A statement that has been stepped must be reset before it accepts new bindings.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        // SQLITE_STATIC makes SQLite use these bytes without copying them; they belong to
        // pending_, which stays unchanged until both statements are gone.
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (change) {
            if (auto str = std::get_if<std::string>(&*change)) {
                sqlite3_bind_int(s, 2, static_cast<int>(ValueType::String));
                sqlite3_bind_text(s, 3, str->data(), static_cast<int>(str->size()), SQLITE_STATIC);
            } else if (auto i = std::get_if<int32_t>(&*change)) {
                sqlite3_bind_int(s, 2, static_cast<int>(ValueType::Int));
                sqlite3_bind_int(s, 3, *i);
            } else {
                sqlite3_bind_int(s, 2, static_cast<int>(ValueType::Float));
                sqlite3_bind_double(s, 3, std::get<float>(*change));
            }
        }
        if (sqlite3_step(s) != SQLITE_DONE) return failed(change ? "write" : "delete");
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed("commit");
    return true;
}

}  // namespace engine
