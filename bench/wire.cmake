# Wire format figures: our frames against nlohmann-json's binary formats on the same tree.
cats_benchmark(bench_net SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net_bench.cpp
               DEPS game_net nlohmann_json::nlohmann_json)
