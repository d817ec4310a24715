# The level editor's map model: brushes, brush lists, entities, groups, the map and the
# internal clipboard, the project, group library and map source files and the template
# libraries (library vantor_core, no Qt).
add_library(vantor_core STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/core/brush.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/brush.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/brushlist.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/brushlist.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/entity.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/entity.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/group.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/group.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/map.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/map.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/clipboard.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/clipboard.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/levelfile.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/levelfile.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/mapsource.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/mapsource.h
  ${CMAKE_CURRENT_SOURCE_DIR}/core/templates.cpp ${CMAKE_CURRENT_SOURCE_DIR}/core/templates.h)
target_link_libraries(vantor_core PUBLIC vbrush_core vcommon_core vdraw_core)

file(GLOB vantor_core_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_*.cpp)
if(vantor_core_test_sources)
  suite_add_test(vantor_core_tests GUI NO_UNITY SOURCES ${vantor_core_test_sources} LIBS vantor_core Qt6::Gui)
endif()

file(GLOB vantor_files_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/files_*.cpp)
if(vantor_files_test_sources)
  suite_add_test(vantor_files_tests SOURCES ${vantor_files_test_sources} LIBS vantor_core)
endif()

suite_add_bench(vantor_walkthrough_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/walkthrough_bench.cpp LIBS vantor_core)
