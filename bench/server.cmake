# catserver under load: a timed program (not Google Benchmark) that runs a real catserver
# process on SQLite and on PostgreSQL, and a minimal echo server on the same codec, side by side.
add_executable(server_load ${CMAKE_CURRENT_SOURCE_DIR}/server_load.cpp)
target_compile_options(server_load PRIVATE ${CATS_WARNINGS})
target_include_directories(server_load PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(server_load PRIVATE server_net server_client nlohmann_json::nlohmann_json
                      SQLite::SQLite3)
target_compile_definitions(server_load PRIVATE CATSERVER_PATH="$<TARGET_FILE:catserver>")
set_target_properties(server_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(server_load catserver)
