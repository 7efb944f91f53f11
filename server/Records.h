// Checks of the records a client sends (player record, tasks, run-map record) against the
// design tables, and their canonical form for storage: only checked keys, in the client's
// order, so nothing that was not validated is ever stored.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "server/Wire.h"

namespace catsrv {

// A player's name, kept as text: up to 64 bytes of UTF-8 (the game's 12 characters fit).
constexpr size_t kMaxNameBytes = 64;

// What the design tables allow.
struct GameLimits {
    std::set<int32_t> catIds;
    std::set<int32_t> mapIds;
    std::set<int32_t> taskIds;
    int32_t boardCells = 12;  // largest board of the player table
    int32_t maxPlayerLevel = 1;
    int64_t offlineCapSeconds = 28800;
    int32_t freeSpinsPerDay = 3;
    int32_t spinPrice = 10;
    std::vector<std::pair<int32_t, int32_t>> spinWeights;  // row id, weight, in table order
    std::vector<int32_t> signInDays;                       // row ids of the cycle, in order
    std::vector<int64_t> goldPerSecond;                    // by cat id (index), 0 when absent

    // From the live design tables (TableWrapper instances); throws when one is missing.
    static GameLimits FromTables();
};

// Why a record was not taken. Drop: the shape is wrong (a value of the wrong kind, a null
// where a record belongs): no real client sends that, so the connection goes. Refuse: the
// shape is right but a value is out of range: the record is refused, the connection stays.
enum class Verdict { Ok, Refuse, Drop };
struct Check {
    Verdict verdict = Verdict::Ok;
    std::string reason;
    explicit operator bool() const { return verdict == Verdict::Ok; }
};

// On success `out` holds the canonical record. `now` replaces "SaveTime".
Check CheckAllInfo(const JsonData* in, const GameLimits& lim, int64_t now, Tree& out);
Check CheckTaskList(const JsonData* in, const GameLimits& lim, Tree& out);
Check CheckPlayInfo(const JsonData* in, const GameLimits& lim, Tree& out);

// A gold text: decimal digits only, not empty, at most 4000 digits.
bool ValidGold(std::string_view s);
// Adds two gold texts (arbitrary precision).
std::string AddGold(const std::string& a, const std::string& b);
// gold per second x seconds, as decimal text.
std::string MulGold(const std::string& perSecond, int64_t seconds);

}  // namespace catsrv
