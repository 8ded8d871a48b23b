# Shared build rules: warnings, sanitizers, and helpers that keep every
# library, test and benchmark target declared the same way.

set(SHOOTER_DATA_DIR "${CMAKE_SOURCE_DIR}/data" CACHE PATH "Default data folder")

add_library(shooter_options INTERFACE)
target_compile_options(shooter_options INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(SHOOTER_WERROR)
  target_compile_options(shooter_options INTERFACE -Werror)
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
target_compile_definitions(shooter_options INTERFACE SHOOTER_DATA_DIR="${SHOOTER_DATA_DIR}")

# shooter_library(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A library of engine/, game/ or backend/; its include root is the repository
# root so headers are included as "engine/core/runtime.h".
function(shooter_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE shooter_options ${ARG_PRIVATE_DEPS})
endfunction()

# shooter_test(<target> SOURCES ... DEPS ...)
# One gtest executable; ctest runs each of its tests in its own process.
function(shooter_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE shooter_options test_support ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SHOOTER_DATA_DIR=${SHOOTER_DATA_DIR}")
endfunction()

# shooter_bench(<target> SOURCES ... DEPS ...)
function(shooter_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE shooter_options ${ARG_DEPS} benchmark::benchmark)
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
