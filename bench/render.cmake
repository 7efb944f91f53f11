cats_benchmark(bench_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp DEPS cats_app cats_demo cats_alloc_counter)
