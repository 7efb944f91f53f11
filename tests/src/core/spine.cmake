cats_test(game_gold_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/GoldTest.cpp DEPS game_core_base)
cats_test(game_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GlobalTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GameManagerTest.cpp
  DEPS game_core)
