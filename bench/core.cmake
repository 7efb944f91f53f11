cats_benchmark(bench_engine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench.cpp
  DEPS engine_core engine_tween)
