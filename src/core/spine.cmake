# Gold amounts, their arithmetic and the game's random generator: what the player records and
# the economy rules share, so that neither needs the other.
cats_library(game_core_base
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BigGold.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GoldMath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameRandom.cpp
  DEPS PkgConfig::GMP)
