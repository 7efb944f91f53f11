# The boost and reward panels over the main screen (src/board/panels). Sorted after main.cmake,
# so the main screen that opens them exists already.
cats_library(game_board_panels
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/RewardGrant.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/BoostPanels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/panels/RewardPanels.cpp
  DEPS game_board game_platform game_servers game_ui game_sound game_core game_player game_tables
       engine_ui engine_core engine_log)
target_link_libraries(game_main PUBLIC game_board_panels)
