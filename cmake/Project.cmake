# Shared build rules: warnings, sanitizers, and helpers that keep every
# library, test and benchmark target declared the same way.

set(SHOOTER_DATA_DIR "${CMAKE_SOURCE_DIR}/data" CACHE PATH "Default data folder")

add_library(shooter_options INTERFACE)
target_compile_options(shooter_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(SHOOTER_WERROR)
  target_compile_options(shooter_options INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The slabs give blocks back by size; GCC has sized deallocation on by
  # default, clang before 16 only when asked.
  target_compile_options(shooter_options INTERFACE -fsized-deallocation)
endif()
if(SHOOTER_SANITIZE)
  target_compile_options(shooter_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(shooter_options INTERFACE -fsanitize=address,undefined)
endif()
if(SHOOTER_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Every library the fuzz targets reach carries coverage and the sanitizer
  # checks; the targets themselves add the fuzzer's main (fuzz/CMakeLists.txt).
  # clang 14 cannot compile coroutines under the function-type check
  # ("Cannot represent a difference across sections", LLVM issue 49689).
  set(SHOOTER_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize=function
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(shooter_options INTERFACE -fsanitize=fuzzer-no-link ${SHOOTER_FUZZ_SANITIZERS})
  target_link_options(shooter_options INTERFACE ${SHOOTER_FUZZ_SANITIZERS})
endif()
# The data folder's absolute path, only for what reads it: a definition on
# every file would make the compiler cache's direct mode miss in every other
# clone of the project.
add_library(shooter_data_dir INTERFACE)
target_compile_definitions(shooter_data_dir INTERFACE SHOOTER_DATA_DIR="${SHOOTER_DATA_DIR}")

# shooter_include_root(<target>)
# Gives the target an include root of its own that holds only its folder
# (build/include/<target>/engine/core -> engine/core), so headers are included
# as "engine/core/runtime.h" and a target sees the headers of itself and of
# what it links, no others.
function(shooter_include_root name)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
endfunction()

# shooter_reach_sections(<target>)
# One section per function and object, so that a link that drops unused
# sections (shooter_reach_program) tells which of them no program reaches.
function(shooter_reach_sections name)
  target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
endfunction()

# shooter_reach_program(<program>)
# <program>_reach: the program linked again with unused sections dropped and
# a link map beside it (<program>_reach.map), which scripts/check-reach reads.
# Built only when asked for.
function(shooter_reach_program program)
  get_target_property(sources ${program} SOURCES)
  get_target_property(links ${program} LINK_LIBRARIES)
  add_executable(${program}_reach EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${program}_reach PRIVATE ${links})
  target_link_options(${program}_reach PRIVATE -Wl,--gc-sections
                      -Wl,-Map=$<TARGET_FILE:${program}_reach>.map)
endfunction()

# shooter_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A library of engine/, game/ or backend/. DEPS are the targets its headers
# need (PUBLIC), PRIVATE_DEPS those only its sources need.
function(shooter_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  shooter_include_root(${name})
  shooter_reach_sections(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE shooter_options ${ARG_PRIVATE_DEPS})
endfunction()

# shooter_test(<target> SOURCES ... DEPS ...)
# One gtest executable; ctest runs each of its tests in its own process.
function(shooter_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE shooter_options shooter_data_dir test_support ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SHOOTER_DATA_DIR=${SHOOTER_DATA_DIR}")
endfunction()

# shooter_bench(<target> SOURCES ... DEPS ... [SMOKE])
# SMOKE adds a ctest run of every benchmark of the target for a moment each
# (label bench_smoke); a benchmark that reports an error fails it.
function(shooter_bench name)
  cmake_parse_arguments(ARG "SMOKE" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE shooter_options shooter_data_dir ${ARG_DEPS} benchmark::benchmark)
  if(ARG_SMOKE AND SHOOTER_BUILD_TESTS)
    add_test(NAME ${name}_smoke COMMAND ${name} --benchmark_min_time=0.01)
    set_tests_properties(${name}_smoke PROPERTIES LABELS bench_smoke
      FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()

# Adds every immediate sub-folder of the current folder that has a
# CMakeLists.txt, so new subsystems need no edit of a shared file.
function(shooter_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Writes <build>/target-graph.txt for scripts/check-layers: every target of
# engine/, game/, backend/ and apps/ with its type and folder, its sources and
# the project targets it links directly (PUBLIC and PRIVATE).
function(shooter_write_target_graph)
  set(lines "")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${dir})
    if(NOT folder MATCHES "^(engine|game|backend|apps)/")
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      string(APPEND lines "target ${target} ${type} ${folder}\n")
      get_target_property(sources ${target} SOURCES)
      foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE)
        file(RELATIVE_PATH source ${CMAKE_SOURCE_DIR} ${source})
        string(APPEND lines "source ${target} ${source}\n")
      endforeach()
      get_target_property(links ${target} LINK_LIBRARIES)
      foreach(link ${links})
        if(TARGET ${link})
          string(APPEND lines "link ${target} ${link}\n")
        endif()
      endforeach()
    endforeach()
  endwhile()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/target-graph.txt CONTENT "${lines}" @ONLY)
endfunction()
