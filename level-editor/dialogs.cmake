# Game setup, build, preferences, property pages and the integrity check.
# vantor_dialogs_core: the build batch and macros, the game sections, the level-wide check and the
# main window's settings (no Qt).
add_library(vantor_dialogs_core STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_build.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_build.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_games.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_games.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_integrity.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_integrity.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_settings.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/core_settings.h)
target_link_libraries(vantor_dialogs_core PUBLIC vantor_core vcommon_core plat_core)

suite_add_test(vantor_dialogs_core_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_dlg_build_test.cpp
  LIBS vantor_dialogs_core plat_batch)
add_dependencies(vantor_dialogs_core_tests plat_batrun)

# The dialogs and the integrity tab (Qt).
add_library(vantor_dialogs STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/build.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/build.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/prefs.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/prefs.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/gamesetup.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/gamesetup.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/integrity.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/integrity.h
  ${CMAKE_CURRENT_SOURCE_DIR}/gui/proppages.cpp ${CMAKE_CURRENT_SOURCE_DIR}/gui/proppages.h)
target_link_libraries(vantor_dialogs PUBLIC vantor_dialogs_core vantor_core vantor_gui vwidgets vcommon_core
  plat_qt Qt6::Widgets)

suite_add_test(vantor_dialogs_tests GUI
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_dlg_dialogs_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_dlg_proppages_test.cpp
  LIBS vantor_dialogs)

# The commands of the main window reach the dialogs through InstallVantorDialogs; as an object
# file it is always part of the program.
add_library(vantor_dialogs_install OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/gui/install.cpp)
target_link_libraries(vantor_dialogs_install PUBLIC vantor_dialogs vantor_gui)
if(TARGET vantor)
  target_link_libraries(vantor PRIVATE vantor_dialogs_install vantor_dialogs)
endif()

suite_add_test(vantor_dialogs_window_tests GUI
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_dlg_window_test.cpp
  LIBS vantor_dialogs_install vantor_dialogs vantor_gui)

# A new mapper's whole road through the real main window, with stub compilers and the build
# console.
suite_add_test(vantor_road_tests GUI
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_road_test.cpp
  LIBS vantor_dialogs_install vantor_dialogs vantor_gui)
add_dependencies(vantor_road_tests plat_batrun)
