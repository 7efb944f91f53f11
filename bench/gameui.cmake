# A frame of the game's main screen on the offscreen backend, with the null backend as the peer.
cats_benchmark(bench_gameui SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gameui_bench.cpp DEPS game_scenes cats_alloc_counter)
