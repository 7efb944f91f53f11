// Weakens one SQLite pragma for a test: the code under test runs unchanged, but its own
// setting of that pragma is ignored on every connection opened meanwhile and `forced` runs
// instead. The negative controls of the power-cut tests use it to show their checks can fail.
#pragma once

#include <sqlite3.h>

namespace cats::testing {

// Rewrites one pragma of every connection opened while alive: the store's own setting of it
// is ignored and `forced` runs instead, so the real store runs with a weaker setting.
class ForcedPragma {
public:
    ForcedPragma(const char* name, const char* forced) {
        name_ = name;
        forced_ = forced;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    }
    ~ForcedPragma() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&onOpen)); }

private:
    static int onOpen(sqlite3* db, char**, const sqlite3_api_routines*) {
        sqlite3_exec(db, forced_, nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(db, &authorize, nullptr);
        return SQLITE_OK;
    }
    static int authorize(void*, int action, const char* what, const char*, const char*,
                         const char*) {
        bool ours = action == SQLITE_PRAGMA && what && sqlite3_stricmp(what, name_) == 0;
        return ours ? SQLITE_IGNORE : SQLITE_OK;
    }
    static inline const char* name_ = nullptr;
    static inline const char* forced_ = nullptr;
};

}  // namespace cats::testing
