// A key-value store of settings and records (string, int, float) in one SQLite file.
//
// Writes stay in memory until save(), which writes all of them in one transaction (WAL
// journal, synchronous=FULL). A process killed at any moment therefore leaves the file as it
// was after some completed save, and once save() has returned nothing of it can be lost.
// Reads always see the latest values, saved or not.
//
// A file SQLite cannot read, or whose table has another shape, is moved aside as
// "<file>.corrupt-<unix time>" and a fresh store is made in its place, so a broken file never
// stops the game. If no file can be opened at all the store keeps working in memory and
// save() reports failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;

namespace engine {

class PrefsStore {
public:
    // busyTimeoutMs: how long a save waits for another process that holds the file.
    explicit PrefsStore(std::filesystem::path file, int busyTimeoutMs = 1000);
    // Saves what is still pending, like the store's own write at exit.
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // A stored value of another type reads as the default.
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;

    void setString(std::string_view key, std::string_view value);
    void setInt(std::string_view key, int32_t value);
    void setFloat(std::string_view key, float value);

    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes every change since the last save. On failure the changes stay pending (a later
    // save retries them), the error is logged and false is returned.
    bool save();

    bool hasUnsavedChanges() const { return deleteAll_ || !pending_.empty(); }
    // Why the last save failed; empty once a save has succeeded.
    const std::string& lastError() const { return lastError_; }
    // False when the store could not open any file and lives in memory only.
    bool isPersistent() const { return db_ != nullptr; }
    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<std::string, int32_t, float>;

    enum class Opened { Ok, Corrupt, Failed };
    Opened openFile(std::string& reason);
    bool hasExpectedShape(bool allowMissing);
    bool loadAll();
    void closeFile();
    void moveCorruptFileAside(const std::string& reason);
    void put(std::string_view key, Value value);
    const Value* find(std::string_view key) const;
    bool writePending();

    std::filesystem::path file_;
    int busyTimeoutMs_;
    sqlite3* db_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    // Changes since the last save; an empty optional deletes the key.
    std::map<std::string, std::optional<Value>, std::less<>> pending_;
    bool deleteAll_ = false;
    std::string lastError_;
};

}  // namespace engine
