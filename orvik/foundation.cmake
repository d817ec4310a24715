# Model library foundations: vectors and matrices, utilities, streams and filters,
# text streams, containers, progress, format registry, 8-bit bitmap, text formatter,
# script scanner. orvik_core has no Qt; orvik_qt shows a bitmap through a QImage.
add_library(orvik_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/OrvikErrors.h
  ${CMAKE_CURRENT_LIST_DIR}/src/OrvikTypes.h
  ${CMAKE_CURRENT_LIST_DIR}/src/Algebra.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Algebra.h
  ${CMAKE_CURRENT_LIST_DIR}/src/Streams.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Streams.h
  ${CMAKE_CURRENT_LIST_DIR}/src/Filters.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Filters.h
  ${CMAKE_CURRENT_LIST_DIR}/src/NumUtils.h
  ${CMAKE_CURRENT_LIST_DIR}/src/StrUtils.cpp ${CMAKE_CURRENT_LIST_DIR}/src/StrUtils.h
  ${CMAKE_CURRENT_LIST_DIR}/src/Format.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Format.h
  ${CMAKE_CURRENT_LIST_DIR}/src/TextStrm.cpp ${CMAKE_CURRENT_LIST_DIR}/src/TextStrm.h
  ${CMAKE_CURRENT_LIST_DIR}/src/Containr.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Containr.h
  ${CMAKE_CURRENT_LIST_DIR}/src/FmtFiler.cpp ${CMAKE_CURRENT_LIST_DIR}/src/FmtFiler.h
  ${CMAKE_CURRENT_LIST_DIR}/src/Progress.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Progress.h
  ${CMAKE_CURRENT_LIST_DIR}/src/TextFmt.cpp ${CMAKE_CURRENT_LIST_DIR}/src/TextFmt.h
  ${CMAKE_CURRENT_LIST_DIR}/src/ScriptScan.cpp ${CMAKE_CURRENT_LIST_DIR}/src/ScriptScan.h
  ${CMAKE_CURRENT_LIST_DIR}/src/WinGComp.cpp ${CMAKE_CURRENT_LIST_DIR}/src/WinGComp.h)
target_include_directories(orvik_core PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
target_link_libraries(orvik_core PUBLIC plat_core)

add_library(orvik_qt STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/WinGQt.cpp ${CMAKE_CURRENT_LIST_DIR}/src/WinGQt.h)
target_link_libraries(orvik_qt PUBLIC orvik_core Qt6::Gui)

suite_add_test(orvik_foundation_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_algebra_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_bitmap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_filters_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_utils_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_textstream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_container_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_filer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_progress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_text_test.cpp
  LIBS orvik_core)

suite_add_test(orvik_foundation_qt_tests GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/foundation_qt_test.cpp
  LIBS orvik_qt)
