# Vantor's own windows (Qt): the surface flags and face dialogs, the splash and about window,
# the folder picker, the links menu, the view panes, the main window and the program.
add_library(vantor_gui STATIC
  gui/surface.cpp gui/surface.h
  gui/planedlg.cpp gui/planedlg.h
  gui/splash.cpp gui/splash.h
  gui/browsefolder.cpp gui/browsefolder.h
  gui/internetmenu.cpp gui/internetmenu.h
  gui/firststart.cpp gui/firststart.h
  gui/vpic.cpp gui/vpic.h
  gui/sketa.cpp gui/sketa.h)
# The first start asks the installer's questions through the installer library itself.
target_link_libraries(vantor_gui PUBLIC vantor_core vantor_dialogs_core vwidgets vcommon_core plat_qt tolvins Qt6::Widgets)

add_executable(vantor gui/main.cpp)
target_link_libraries(vantor PRIVATE vantor_gui)
set_target_properties(vantor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

suite_add_test(vantor_gui_tests GUI
  SOURCES
    tests/gui_dialogs_test.cpp
  LIBS vantor_gui)

suite_add_test(vantor_app_tests GUI
  SOURCES
    tests/gui_vantor_settings_test.cpp
    tests/gui_vantor_window_test.cpp
    tests/gui_vantor_templates_test.cpp
  LIBS vantor_gui)
