# Game setup, build, preferences, property pages and the integrity check.
# vantor_dialogs_core: the build batch and macros, the game sections, the level-wide check (no Qt).
add_library(vantor_dialogs_core STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_build.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_build.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_games.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_games.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_integrity.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_integrity.h)
target_include_directories(vantor_dialogs_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vantor_dialogs_core PUBLIC vantor_core vcommon_core plat_core)

suite_add_test(vantor_dialogs_core_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_dlg_build_test.cpp
  LIBS vantor_dialogs_core plat_batch)
add_dependencies(vantor_dialogs_core_tests plat_batrun)
