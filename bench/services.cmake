cats_benchmark(bench_services SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/services_bench.cpp
  DEPS engine_json engine_prefs)
