# The rank request's storage work (the top of a list and the player's own place) over many
# accounts, on SQLite and on PostgreSQL, against the earlier count-the-accounts place query in
# the same run. A timed program (not Google Benchmark); scripts/bench runs it with --smoke.
add_executable(rank_time ${CMAKE_CURRENT_SOURCE_DIR}/rank_bench.cpp)
target_compile_options(rank_time PRIVATE ${CATS_WARNINGS})
target_include_directories(rank_time PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(rank_time PRIVATE server_client SQLite::SQLite3 PkgConfig::LIBPQ)
set_target_properties(rank_time PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
