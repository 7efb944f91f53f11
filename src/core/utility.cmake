# The general routine runner and result routines.
cats_library(game_core_utility
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Utility.cpp
  DEPS engine_core engine_routine engine_device)
