# suite_add_test(name [GUI] [NO_UNITY] SOURCES ... LIBS ...)
#   A GoogleTest program run by CTest. GUI tests get a QApplication on the
#   offscreen platform from suite_gui_test_main. Tests find the shared fixtures
#   through SUITE_FIXTURES_DIR and get a private program folder through
#   SUITE_PROGRAM_DIR when they set it themselves. A test program's files are compiled as
#   one unit (the test framework and Qt headers are parsed once), unless NO_UNITY is given
#   for files that define helpers of the same name.
function(suite_add_test name)
  cmake_parse_arguments(T "GUI;NO_UNITY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LIBS} suite_gui_test_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  target_link_libraries(${name} PRIVATE suite_testsupport)
  # Test code is template-heavy and runs briefly: optimise it lightly for a quicker build.
  target_compile_options(${name} PRIVATE -O1)
  if(NOT T_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    # Test fixtures in anonymous namespaces are fine in a combined unit; GCC warns only there.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_compile_definitions(${name} PRIVATE
    SUITE_FIXTURES_DIR="${SUITE_FIXTURES_DIR}"
    SUITE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  # "core" tests need no display; scripts/sanitize.sh builds and runs them under the sanitizers.
  if(T_GUI)
    set(label gui)
  else()
    set(label core)
    set_property(GLOBAL APPEND PROPERTY SUITE_CORE_TESTS ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    LABELS ${label}
    TIMEOUT 600)
endfunction()

# suite_add_bench(name [GUI] SOURCES ... LIBS ...)
#   A Google Benchmark program under build/bench; never run by CTest. GUI benchmarks get a
#   QApplication on the offscreen platform from suite_gui_bench_main.
function(suite_add_bench name)
  if(NOT SUITE_BUILD_BENCH OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  if(B_GUI)
    target_link_libraries(${name} PRIVATE ${B_LIBS} suite_gui_bench_main)
  else()
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
  endif()
  target_compile_definitions(${name} PRIVATE SUITE_FIXTURES_DIR="${SUITE_FIXTURES_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
