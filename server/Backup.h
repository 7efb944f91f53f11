// Copies of a SQLite database for the operator: a backup of a live database (SQLite's online
// backup, in one read transaction, so the copy is one moment of it while the server goes on
// writing) and a restore into a data folder no server is using. PostgreSQL has its own tools.
#pragma once

#include <string>

namespace catsrv {

// Copies the database at `from` to `to` (written beside it, checked, then renamed into
// place); returns the accounts in the copy. Throws with the reason.
long long BackupSqlite(const std::string& from, const std::string& to);
// Replaces the database at `to` with the backup `from` after checking it; throws with the
// reason, also when a server holds the data folder.
void RestoreSqlite(const std::string& from, const std::string& to);
// "ok", or what SQLite's integrity check found.
std::string IntegrityCheck(const std::string& path);

// A server holds this shared lock on its data folder while it runs; a restore needs it alone.
// Returns the descriptor to keep open (closed with the process), or -1 when `exclusive` and
// another process holds it.
int LockDataFolder(const std::string& dir, bool exclusive);

}  // namespace catsrv
