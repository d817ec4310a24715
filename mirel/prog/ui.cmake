# The model editor's window framework and controls: timer pool, floating-point
# settings, numeric edits, splitter window, file dialogs and recent-file lists.
add_library(mirel_ui_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Timers.cpp ${CMAKE_CURRENT_LIST_DIR}/Timers.h
  ${CMAKE_CURRENT_LIST_DIR}/FltMath.cpp ${CMAKE_CURRENT_LIST_DIR}/FltMath.h
  ${CMAKE_CURRENT_LIST_DIR}/FloatFmt.cpp ${CMAKE_CURRENT_LIST_DIR}/FloatFmt.h)
target_include_directories(mirel_ui_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_library(mirel_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TimersQt.cpp ${CMAKE_CURRENT_LIST_DIR}/TimersQt.h
  ${CMAKE_CURRENT_LIST_DIR}/FltPtdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/FltPtdlg.h
  ${CMAKE_CURRENT_LIST_DIR}/RZNEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/RZNEdit.h
  ${CMAKE_CURRENT_LIST_DIR}/SplitWnd.cpp ${CMAKE_CURRENT_LIST_DIR}/SplitWnd.h
  ${CMAKE_CURRENT_LIST_DIR}/Filedlgs.cpp ${CMAKE_CURRENT_LIST_DIR}/Filedlgs.h
  ${CMAKE_CURRENT_LIST_DIR}/ProgressForm.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgressForm.h
  ${CMAKE_CURRENT_LIST_DIR}/AppWrap.cpp ${CMAKE_CURRENT_LIST_DIR}/AppWrap.h
  ${CMAKE_CURRENT_LIST_DIR}/FormEx.cpp ${CMAKE_CURRENT_LIST_DIR}/FormEx.h
  ${CMAKE_CURRENT_LIST_DIR}/Spdbtns.cpp ${CMAKE_CURRENT_LIST_DIR}/Spdbtns.h
  ${CMAKE_CURRENT_LIST_DIR}/ToolBarEx.cpp ${CMAKE_CURRENT_LIST_DIR}/ToolBarEx.h
  ${CMAKE_CURRENT_LIST_DIR}/GridsEx.cpp ${CMAKE_CURRENT_LIST_DIR}/GridsEx.h
  ${CMAKE_CURRENT_LIST_DIR}/HETreeView.cpp ${CMAKE_CURRENT_LIST_DIR}/HETreeView.h
  ${CMAKE_CURRENT_LIST_DIR}/BrowseDr.cpp ${CMAKE_CURRENT_LIST_DIR}/BrowseDr.h
  ${CMAKE_CURRENT_LIST_DIR}/mdlcursors.cpp ${CMAKE_CURRENT_LIST_DIR}/mdlcursors.h
  ${CMAKE_CURRENT_LIST_DIR}/Splitter.cpp ${CMAKE_CURRENT_LIST_DIR}/Splitter.h
  ${CMAKE_CURRENT_LIST_DIR}/RenderPrefSelect.cpp ${CMAKE_CURRENT_LIST_DIR}/RenderPrefSelect.h
  ${CMAKE_CURRENT_LIST_DIR}/LayoutModeSelect.cpp ${CMAKE_CURRENT_LIST_DIR}/LayoutModeSelect.h
  ${CMAKE_CURRENT_LIST_DIR}/IntervalEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/IntervalEdit.h
  ${CMAKE_CURRENT_LIST_DIR}/LblEffct.cpp ${CMAKE_CURRENT_LIST_DIR}/LblEffct.h)
target_link_libraries(mirel_ui PUBLIC mirel_ui_core orvik_core plat_qt Qt6::Widgets)

suite_add_test(mirel_ui_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_timers_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_fltmath_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_floatfmt_test.cpp
  LIBS mirel_ui_core)

suite_add_test(mirel_ui_tests GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_timer_components_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_numedit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_splitwnd_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_fltptdlg_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_filedlgs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_progress_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_appwrap_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_controls_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_splitter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_dropdowns_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ui_labeleffect_test.cpp
  LIBS mirel_ui)

# The controls that work on the model go with the model library's hub and surfaces.
if(TARGET orvik_hub AND TARGET orvik_widgets)
  add_library(mirel_ui_model STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MDLColor.cpp ${CMAKE_CURRENT_LIST_DIR}/MDLColor.h
    ${CMAKE_CURRENT_LIST_DIR}/colorbtn.cpp ${CMAKE_CURRENT_LIST_DIR}/colorbtn.h
    ${CMAKE_CURRENT_LIST_DIR}/colorselect.cpp ${CMAKE_CURRENT_LIST_DIR}/colorselect.h
    ${CMAKE_CURRENT_LIST_DIR}/JointsEditDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/JointsEditDialog.h)
  target_link_libraries(mirel_ui_model PUBLIC mirel_ui orvik_hub orvik_widgets)

  suite_add_test(mirel_ui_model_tests GUI
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/ui_palette_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/ui_joints_test.cpp
    LIBS mirel_ui_model)
endif()
