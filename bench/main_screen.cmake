# The main screen's frame (simulation, and drawing at two sizes) and an hour of play.
cats_benchmark(bench_main_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main_screen_bench.cpp
  DEPS game_scenes cats_alloc_counter)
