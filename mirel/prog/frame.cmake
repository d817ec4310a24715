# The model editor's 3-D frame pane: the view logic without Qt (camera, paint, picking,
# mouse tools, playback stepping) and the pane on the zoomable surface.
if(TARGET orvik_hub AND TARGET mirel_render AND TARGET mirel_gif AND TARGET orvik_widgets AND TARGET mirel_ui)
  add_library(mirel_frame_core STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MdlFrameCore.cpp ${CMAKE_CURRENT_LIST_DIR}/MdlFrameCore.h)
  target_include_directories(mirel_frame_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(mirel_frame_core PUBLIC mirel_render orvik_hub orvik_model orvik_mesh orvik_colour orvik_core plat_core)

  add_library(mirel_frame STATIC
    ${CMAKE_CURRENT_LIST_DIR}/MdlFrame.cpp ${CMAKE_CURRENT_LIST_DIR}/MdlFrame.h)
  target_link_libraries(mirel_frame PUBLIC mirel_frame_core mirel_gif mirel_ui orvik_widgets plat_core Qt6::Widgets)

  suite_add_test(mirel_frame_core_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/frame_core_test.cpp
    LIBS mirel_frame_core)

  suite_add_test(mirel_frame_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/frame_pane_test.cpp
    LIBS mirel_frame Qt6::Test)
endif()

if(TARGET mirel_frame_core)
  suite_add_bench(mirel_frame_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/frame_bench.cpp
    LIBS mirel_frame_core)
endif()
