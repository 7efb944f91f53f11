cats_benchmark(bench_spine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spine_bench.cpp DEPS game_core)
