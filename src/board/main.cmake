# The main screen on top of the board.
cats_library(game_main
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UI_Main.cpp ${CMAKE_CURRENT_SOURCE_DIR}/UfoAirdrop.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/AutoMerge.cpp ${CMAKE_CURRENT_SOURCE_DIR}/RedPoints.cpp
  DEPS game_board game_features game_social game_tutorial game_run_rules game_ui game_core game_player game_tables engine_ui engine_tween engine_core
       engine_routine engine_log)
