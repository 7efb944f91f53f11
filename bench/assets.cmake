cats_benchmark(bench_assets SOURCES ${CMAKE_CURRENT_LIST_DIR}/assets_bench.cpp
  DEPS catpack_lib engine_render)
