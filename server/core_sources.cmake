# The sources of server_core: game rules, records, storage. One list for the server's build and
# the rules' fuzz target (fuzz/fuzz_server.cmake), so a new file cannot be missing from either.
set(catserver_core_sources Log.cpp Config.cpp Clock.cpp Random.cpp Wire.cpp Records.cpp GameRules.cpp
    GameRulesEnter.cpp GameRulesRecords.cpp GameRulesDaily.cpp GameRulesRanks.cpp GameRulesMail.cpp
    Launch.cpp Limits.cpp Store.cpp GroupCommit.cpp SqliteStore.cpp PgStore.cpp Metrics.cpp Backup.cpp)
