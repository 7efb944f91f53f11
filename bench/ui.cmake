cats_benchmark(bench_ui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_bench.cpp DEPS engine_ui cats_alloc_counter)
