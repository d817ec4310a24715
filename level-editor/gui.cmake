# Vantor's own dialogs and windows (Qt): the surface flags and face dialogs, the splash and
# about window, the folder picker and the links menu.
add_library(vantor_gui STATIC
  gui/surface.cpp gui/surface.h
  gui/planedlg.cpp gui/planedlg.h
  gui/splash.cpp gui/splash.h
  gui/browsefolder.cpp gui/browsefolder.h
  gui/internetmenu.cpp gui/internetmenu.h)
# Headers are included as "gui/<unit>.h".
target_include_directories(vantor_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vantor_gui PUBLIC vwidgets vcommon_core plat_qt Qt6::Widgets)

suite_add_test(vantor_gui_tests GUI
  SOURCES
    tests/gui_dialogs_test.cpp
  LIBS vantor_gui)
