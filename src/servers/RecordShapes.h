// The record objects as they travel to and from the game server: key spelling and order,
// booleans as 0/1, "autotime" as the low 32 bits, gold as decimal text. Readers take every key
// they name and raise on a missing or unconvertible one, so a caller that builds a fresh record
// keeps its old one when a message is short.
#pragma once

#include <cstdint>

#include "src/net/JsonData.h"
#include "src/player/PlayerData.h"

namespace cats::servers {

// Sets "_id", releasing a value the message already held there (Set alone would keep the old
// node out of the pool for good).
void setId(JsonData& msg, int32_t id);

// "allInfo". Also stores `nowUnix` as the record's SaveTime, as the save does.
JsonPtr writeAllInfo(Player::PlayerData& p, int64_t nowUnix);
// A complete record from "allInfo"; raises on a missing key or a gold text that is not a
// whole non-negative decimal.
Player::PlayerData readAllInfo(JsonData& info);

// "parkour".
JsonPtr writeParkour(const Player::PlayMapInfo& m);
// Into `m`, field by field; an empty "maplist" keeps the local map list.
void readParkour(JsonData& parkour, Player::PlayMapInfo& m);

JsonPtr writeTask(const Player::missionAndAchievement& t);
Player::missionAndAchievement readTask(JsonData& t);
Player::mailInfo readMail(JsonData& m);
Player::Rankinfo readRank(JsonData& r);

}  // namespace cats::servers
