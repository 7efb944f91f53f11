# Cold start to the main screen's first drawn frame, from the built-in packages and from the
# loose content folder, each in a fresh process. A timed program (not Google Benchmark), so it
# sits in bench/ under a name scripts/bench runs with --smoke.
cats_executable(startup_time SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp ${CATS_GIVEN_IDENTITY}
  DEPS game_scenes game_player engine_prefs engine_render engine_identity)
target_compile_definitions(startup_time PRIVATE
  CATS_PACKAGES_DIR="${CMAKE_BINARY_DIR}/packages/builtin")
add_dependencies(startup_time content)
set_target_properties(startup_time PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
