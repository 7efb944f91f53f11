# The cat collection and the worship panel, opened from the main screen.
cats_library(game_collection
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/CatCarousel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CatCarouselPanel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/CollectionPanels.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/UI_SelectCatItem.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/UI_SelectCatPanel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/UI_WorshipItem.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/UI_WorshipPanel.cpp
  DEPS game_main game_board game_ui game_core game_player game_tables engine_ui engine_core
       engine_log)
