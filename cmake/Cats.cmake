# Small helpers so that every folder declares its targets the same way.
#
#   cats_library(engine_core SOURCES a.cpp b.cpp DEPS engine_time [PUBLIC_DEPS ...])
#   cats_executable(cats SOURCES main.cpp DEPS game_core)
#   cats_test(engine_core_test SOURCES core_test.cpp DEPS engine_core)
#   cats_benchmark(bench_engine SOURCES bench_engine.cpp DEPS engine_core)
#
# Our own targets build with the warnings below as errors; include paths are the repository root,
# so headers are included as "engine/core/GameObject.h" or "src/net/JsonData.h".

set(CATS_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wold-style-cast -Werror
                  -Wno-missing-field-initializers)

function(_cats_common target)
  target_compile_options(${target} PRIVATE ${CATS_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    CATS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CATS_VERSION="${PROJECT_VERSION}"
    CATS_CONTENT_DIR="${CATS_CONTENT_DIR}"
    CATS_CONFIG_DIR="${CATS_CONFIG_DIR}")
endfunction()

function(cats_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    _cats_common(${name})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

function(cats_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  _cats_common(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# Test and benchmark programs are given the program's identity before main().
set(CATS_GIVEN_IDENTITY ${CMAKE_SOURCE_DIR}/tests/support/GivenIdentity.cpp)

function(cats_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${CATS_GIVEN_IDENTITY})
  _cats_common(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} engine_identity GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

function(cats_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${CATS_GIVEN_IDENTITY})
  _cats_common(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} engine_identity benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Adds every direct subfolder of DIR that has a CMakeLists.txt, in name order, so a new
# facility or subsystem needs no edit of a shared file.
function(cats_add_children dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(sub ${child} DIRECTORY)
    add_subdirectory(${dir}/${sub})
  endforeach()
endfunction()

# Adds DIR when it has a CMakeLists.txt.
function(cats_add_optional dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()
