cats_benchmark(bench_run SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_bench.cpp DEPS game_run game_tables)
