# Gold amounts, their arithmetic, texts by id, the random generator and the hooks other parts
# fill: what the player records and the economy rules share, so that neither needs the other.
cats_library(game_core_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BigGold.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GoldMath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameRandom.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameHooks.cpp
  DEPS PkgConfig::GMP game_tables)

# The economy rules (Global), the game manager and the level-up.
cats_library(game_core
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Global.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameManager.cpp
  DEPS game_core_base game_core_utility game_player game_tables game_sound engine_core engine_ui engine_prefs engine_log
       engine_time)
