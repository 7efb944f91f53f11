cats_test(game_core_utility_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/UtilityTest.cpp
  DEPS game_core_utility)
