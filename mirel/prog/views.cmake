# The model editor's viewers and dialogs: skin texture surface, skin viewer,
# skin group viewer and skin colours dialog,
# colour-map dialog and
# model properties dialog,
# entity template export and the Help menu's link items, pivot limit popup, tool box
# the General and Import/Export option pages the track viewer and
# the model and motion libraries.
if(TARGET orvik_hub AND TARGET orvik_widgets AND TARGET mirel_ui)
  add_library(mirel_views STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MdlTxt.cpp ${CMAKE_CURRENT_LIST_DIR}/MdlTxt.h
    ${CMAKE_CURRENT_LIST_DIR}/SkinView.cpp ${CMAKE_CURRENT_LIST_DIR}/SkinView.h
    ${CMAKE_CURRENT_LIST_DIR}/SkinGroupView.cpp ${CMAKE_CURRENT_LIST_DIR}/SkinGroupView.h
    ${CMAKE_CURRENT_LIST_DIR}/ColorView.cpp ${CMAKE_CURRENT_LIST_DIR}/ColorView.h
    ${CMAKE_CURRENT_LIST_DIR}/ColorMapDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/ColorMapDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/ModelPropEditDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/ModelPropEditDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/EntityExport.cpp ${CMAKE_CURRENT_LIST_DIR}/EntityExport.h
    ${CMAKE_CURRENT_LIST_DIR}/LinkMenu.cpp ${CMAKE_CURRENT_LIST_DIR}/LinkMenu.h
    ${CMAKE_CURRENT_LIST_DIR}/MinMaxSelect.cpp ${CMAKE_CURRENT_LIST_DIR}/MinMaxSelect.h
    ${CMAKE_CURRENT_LIST_DIR}/ToolBoxView.cpp ${CMAKE_CURRENT_LIST_DIR}/ToolBoxView.h
    ${CMAKE_CURRENT_LIST_DIR}/ModelViewOptions.cpp ${CMAKE_CURRENT_LIST_DIR}/ModelViewOptions.h
    ${CMAKE_CURRENT_LIST_DIR}/TrackView.cpp ${CMAKE_CURRENT_LIST_DIR}/TrackView.h
    ${CMAKE_CURRENT_LIST_DIR}/ModelLibView.cpp ${CMAKE_CURRENT_LIST_DIR}/ModelLibView.h
    ${CMAKE_CURRENT_LIST_DIR}/MotionLibView.h)
  target_include_directories(mirel_views PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(mirel_views PUBLIC orvik_hub orvik_widgets mirel_ui plat_qt Qt6::Widgets)

  suite_add_test(mirel_views_tests GUI
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_support.h
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_mdltxt_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_skinview_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_skingroup_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_colorview_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_colormap_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_modelprops_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_entity_links_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_minmax_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_toolbox_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_options_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_track_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/views_library_test.cpp
    LIBS mirel_views)
endif()
