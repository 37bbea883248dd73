# Helpers that keep each subsystem's CMakeLists down to its name and dependencies.
# Sources are globbed, so adding a file to a subsystem needs no build-file edit.

set(VORN_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)
# The source and build folders, for tests that read fixtures. They live in a header of their own
# rather than on every test's command line, so the compiler cache serves the other test objects
# to every checkout of the project.
set(VORN_TEST_PATHS_DIR ${PROJECT_BINARY_DIR}/test_paths)
file(CONFIGURE OUTPUT ${VORN_TEST_PATHS_DIR}/vorn_test_paths.h CONTENT
  "#pragma once\n#define VORN_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\"\n#define VORN_BINARY_DIR \"${PROJECT_BINARY_DIR}\"\n")
set(VORN_GENERATED_ROOT ${PROJECT_BINARY_DIR}/generated)

# Unity build of the libraries: each library's sources are compiled in batches, one translation
# unit per batch. The batch files are written here rather than by CMake's UNITY_BUILD, whose batch
# files include every source by its absolute path: those would change the compiler cache's key in
# every checkout. Ours include a source by its path below src/, an include folder of every library.
option(VORN_UNITY "Compile the libraries in batches of VORN_UNITY_BATCH sources" OFF)
set(VORN_UNITY_BATCH 8 CACHE STRING "Sources of a library in one translation unit of a unity build")
set(VORN_UNITY_ROOT ${PROJECT_BINARY_DIR}/unity)

# vorn_unity_sources(OUT NAME source...)
# With VORN_UNITY, replaces the sources under VORN_UNITY_BASE (src/ unless the caller sets it) by
# batch files named after NAME, each including its sources by their path below that folder; sources
# found elsewhere (generated ones) and those named in VORN_UNITY_EXCLUDE (file names, or paths below
# the base, set by the caller) are compiled on their own.
function(vorn_unity_sources out name)
  if(NOT VORN_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  if(NOT VORN_UNITY_BASE)
    set(VORN_UNITY_BASE ${VORN_SOURCE_ROOT})
  endif()
  set(kept)
  set(batched)
  foreach(source ${ARGN})
    cmake_path(IS_PREFIX VORN_UNITY_BASE ${source} NORMALIZE below_base)
    get_filename_component(file_name ${source} NAME)
    file(RELATIVE_PATH relative ${VORN_UNITY_BASE} ${source})
    if(below_base AND NOT file_name IN_LIST VORN_UNITY_EXCLUDE AND NOT relative IN_LIST VORN_UNITY_EXCLUDE)
      list(APPEND batched ${source})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(SORT batched)
  set(batch_files)
  set(content "")
  set(count 0)
  set(index 0)
  foreach(source ${batched})
    file(RELATIVE_PATH relative ${VORN_UNITY_BASE} ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL VORN_UNITY_BATCH)
      file(CONFIGURE OUTPUT ${VORN_UNITY_ROOT}/${name}_${index}.cpp CONTENT "${content}")
      list(APPEND batch_files ${VORN_UNITY_ROOT}/${name}_${index}.cpp)
      set(content "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${VORN_UNITY_ROOT}/${name}_${index}.cpp CONTENT "${content}")
    list(APPEND batch_files ${VORN_UNITY_ROOT}/${name}_${index}.cpp)
  endif()
  set(${out} ${batch_files} ${kept} PARENT_SCOPE)
endfunction()

# vorn_library(NAME [DEPS dep...])
# Builds src/NAME/**/*.cpp into the static library vorn_NAME (alias vorn::NAME).
# A subsystem with no sources yet is an interface library, so callers can link it already.
function(vorn_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND sources ${ARG_SOURCES})
  if(sources)
    vorn_unity_sources(sources ${name} ${sources})
    add_library(vorn_${name} STATIC ${sources})
    target_include_directories(vorn_${name} PUBLIC ${VORN_SOURCE_ROOT} ${VORN_GENERATED_ROOT})
    target_link_libraries(vorn_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(vorn_${name} INTERFACE)
    target_include_directories(vorn_${name} INTERFACE ${VORN_SOURCE_ROOT} ${VORN_GENERATED_ROOT})
    target_link_libraries(vorn_${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  add_library(vorn::${name} ALIAS vorn_${name})
endfunction()

# vorn_sees_test_namespace(OUT file)
# Whether a test file opens or uses the harnesses' vorn::testing namespace, itself or through a test
# header it includes at any depth. Answers are kept for the whole configuration.
function(vorn_sees_test_namespace out file)
  get_property(known GLOBAL PROPERTY "vorn_sees_test_namespace:${file}" SET)
  if(known)
    get_property(answer GLOBAL PROPERTY "vorn_sees_test_namespace:${file}")
    set(${out} ${answer} PARENT_SCOPE)
    return()
  endif()
  # Marked first, so that headers including each other end.
  set_property(GLOBAL PROPERTY "vorn_sees_test_namespace:${file}" FALSE)
  file(READ ${file} text)
  set(answer FALSE)
  if(text MATCHES "vorn::testing")
    set(answer TRUE)
  else()
    get_filename_component(folder ${file} DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
    foreach(include ${includes})
      string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" path "${include}")
      foreach(candidate ${PROJECT_SOURCE_DIR}/tests/${path} ${folder}/${path})
        if(EXISTS ${candidate} AND NOT IS_DIRECTORY ${candidate})
          vorn_sees_test_namespace(included ${candidate})
          if(included)
            set(answer TRUE)
          endif()
        endif()
      endforeach()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "vorn_sees_test_namespace:${file}" ${answer})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# vorn_test_suite(NAME LIBS lib... [PARTS n])
# Builds tests/NAME/**/*.cpp into one GoogleTest binary NAME_tests and registers its cases as n CTest
# tests (2 by default), NAME.part1_of_n ...: GoogleTest's sharding splits the cases between them,
# each part running its share in one process. A process per case would cost more than most cases
# take (0.1 s to start under the sanitizers). A failing part prints its cases' output.
function(vorn_test_suite name)
  cmake_parse_arguments(ARG "" "PARTS" "LIBS" ${ARGN})
  if(NOT ARG_PARTS)
    set(ARG_PARTS 2)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  # A suite's preload/ folder holds libraries preloaded into the player, not tests.
  list(FILTER sources EXCLUDE REGEX "/preload/")
  if(NOT sources)
    return()
  endif()
  # Test files compile in batches too: most of a test file's time goes to GoogleTest's and the
  # libraries' headers, which a batch reads once. They are included by their path below the
  # project's folder (tests/...), an include folder of every suite. Files that see the harnesses'
  # own vorn::testing namespace batch apart: beside it, another file's `testing::` inside
  # namespace vorn would no longer name GoogleTest's.
  set(VORN_UNITY_BASE ${PROJECT_SOURCE_DIR})
  set(plain)
  set(harnessed)
  foreach(source ${sources})
    vorn_sees_test_namespace(sees ${source})
    if(sees)
      list(APPEND harnessed ${source})
    else()
      list(APPEND plain ${source})
    endif()
  endforeach()
  vorn_unity_sources(plain ${name}_tests ${plain})
  vorn_unity_sources(harnessed ${name}_tests_harness ${harnessed})
  set(sources ${plain} ${harnessed})
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} vorn_test_support GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${VORN_TEST_PATHS_DIR})
  math(EXPR last_shard "${ARG_PARTS} - 1")
  foreach(shard RANGE ${last_shard})
    math(EXPR part "${shard} + 1")
    set(test_name ${name}.part${part}_of_${ARG_PARTS})
    add_test(NAME ${test_name} COMMAND ${name}_tests WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test_name} PROPERTIES LABELS ${name}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_PARTS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
