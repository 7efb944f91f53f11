# The stand-in main screen (an interface made in code, and the same picture drawn straight into
# a draw list): a fixed scene for the render benchmark, no longer part of the program.
cats_library(bench_demo
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/demo/UiDemo.cpp ${CMAKE_CURRENT_SOURCE_DIR}/demo/DemoFrame.cpp
  DEPS engine_ui engine_core engine_tween engine_render)
