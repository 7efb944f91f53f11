# Cold start to the main screen's first drawn frame, from the built-in packages and from the
# loose content folder, each in a fresh process.
cats_executable(bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp ${CATS_GIVEN_IDENTITY}
  DEPS game_scenes game_player engine_prefs engine_render engine_identity)
target_compile_definitions(bench_startup PRIVATE
  CATS_PACKAGES_DIR="${CMAKE_BINARY_DIR}/packages/builtin")
add_dependencies(bench_startup content)
