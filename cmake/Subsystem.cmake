# quiravel_subsystem(NAME [DEPS target...])
# Builds one static library from every .cpp below the calling folder. Adding a unit to a
# subsystem needs no change here. The library's headers are included as "<folder>/<file>.h"
# from the project root.
function(quiravel_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    # A subsystem without units yet still gives a target that others may link.
    set(sources "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# quiravel_test_program(NAME FOLDER [DEPS target...] [SOURCES file...])
# One GoogleTest program from every .cpp of a test folder (and the fixtures of another folder
# given as SOURCES), its tests listed in CTest.
function(quiravel_test_program name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # gtest_discover_tests splits a list value into separate properties, so only one variable
  # goes through the environment; the shared and source folders reach the tests as the
  # compile definitions QUIRAVEL_TEST_SHARED_DIR and QUIRAVEL_TEST_SOURCE_DIR.
  # Every parameterised suite names its cases, so a CTest name is the GoogleTest name as it
  # stands (NO_PRETTY_VALUES: the printed parameter, a byte dump for most structs, is left out).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QUIRAVEL_SCHEMA_DIR=${QUIRAVEL_SCHEMA_DIR}")
endfunction()
