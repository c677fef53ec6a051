set(CONNECTOR_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz target runs under ctest")

# connector_add_fuzzer(name SOURCES a.cpp...): a libFuzzer target, run by ctest for a bounded time
# in the fuzz preset, and ignored by every other build.
function(connector_add_fuzzer name)
  if(NOT CONNECTOR_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE connector_core)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME fuzz.${name}
           COMMAND ${name} -max_total_time=${CONNECTOR_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 ${corpus})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
endfunction()

if(NOT CONNECTOR_BUILD_TESTS)
  function(connector_add_test)
  endfunction()
  return()
endif()

# GoogleTest: Debian's library natively, Debian's sources (/usr/src/googletest) for the cross build.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(CONNECTOR_GTEST_MAIN gtest_main)
  set(CONNECTOR_GMOCK gmock)
else()
  find_package(GTest REQUIRED)
  set(CONNECTOR_GTEST_MAIN GTest::gtest_main)
  set(CONNECTOR_GMOCK GTest::gmock)
endif()
include(GoogleTest)

# Test names carry the platform, so a summary shows which suites ran under Wine.
if(WIN32)
  set(CONNECTOR_TEST_PREFIX "wine.")
else()
  set(CONNECTOR_TEST_PREFIX "")
endif()

# connector_add_test(name SOURCES a.cpp b.cpp [LIBS extra...] [LABELS l...] [TIMEOUT s])
# One test executable for both platforms; each test case becomes one ctest test.
function(connector_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE connector_core ${ARG_LIBS} ${CONNECTOR_GMOCK} ${CONNECTOR_GTEST_MAIN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE CONNECTOR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${CONNECTOR_TEST_PREFIX}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()
