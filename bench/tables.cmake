cats_benchmark(bench_tables SOURCES ${CMAKE_CURRENT_LIST_DIR}/tables_bench.cpp DEPS game_tables)
