# catserver's rules under the fuzzer. Build: see fuzz/CMakeLists.txt. Seeds:
#   build-fuzz/fuzz/fuzz_server_seeds /tmp/seeds && build-fuzz/fuzz/fuzz_server /tmp/work /tmp/seeds -max_total_time=180
include(${CMAKE_SOURCE_DIR}/server/core_sources.cmake)
set(fuzz_server_sources ${catserver_core_sources})
list(TRANSFORM fuzz_server_sources PREPEND ${CMAKE_SOURCE_DIR}/server/)
add_library(fuzz_server_code STATIC ${fuzz_server_sources})
target_include_directories(fuzz_server_code PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(fuzz_server_code PRIVATE ${CATS_FUZZ_FLAGS})
target_link_libraries(fuzz_server_code PUBLIC fuzz_net_code game_tables fmt::fmt SQLite::SQLite3 PkgConfig::LIBPQ
                      PkgConfig::GMP OpenSSL::Crypto nlohmann_json::nlohmann_json)

add_executable(fuzz_server fuzz_server.cpp)
target_compile_options(fuzz_server PRIVATE ${CATS_FUZZ_FLAGS} ${CATS_WARNINGS})
target_compile_definitions(fuzz_server PRIVATE CATS_CONTENT_DIR="${CATS_CONTENT_DIR}")
target_link_options(fuzz_server PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(fuzz_server PRIVATE fuzz_server_code)
set_target_properties(fuzz_server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)

add_executable(fuzz_server_seeds fuzz_server_seeds.cpp)
target_compile_options(fuzz_server_seeds PRIVATE ${CATS_WARNINGS})
target_link_libraries(fuzz_server_seeds PRIVATE server_client)
set_target_properties(fuzz_server_seeds PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
