# Wire format figures: our frames against nlohmann-json's binary formats and msgpack-c on the
# same tree. msgpack-c is header-only here; its Boost parts are not needed.
find_path(CATS_MSGPACK_INCLUDE msgpack.hpp REQUIRED)
cats_benchmark(bench_net SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net_bench.cpp
               DEPS game_net nlohmann_json::nlohmann_json cats_alloc_counter)
target_include_directories(bench_net SYSTEM PRIVATE ${CATS_MSGPACK_INCLUDE})
target_compile_definitions(bench_net PRIVATE MSGPACK_NO_BOOST)
