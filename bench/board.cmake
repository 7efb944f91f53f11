cats_benchmark(bench_board SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/board_bench.cpp DEPS game_board cats_alloc_counter)
