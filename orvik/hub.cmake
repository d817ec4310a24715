# The editor hub: current items, change observers and the editing operations.
# The model formats are defined after this file; the link is resolved at generate time.
if(TARGET orvik_model)
  add_library(orvik_hub STATIC
    ${CMAKE_CURRENT_LIST_DIR}/src/MDLEdit.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MDLEdit.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MDLEditText.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MDLEditFrames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/MDLEditSkins.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/MDLEditMesh.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/MDLEditObjects.cpp)
  target_include_directories(orvik_hub PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
  target_link_libraries(orvik_hub PUBLIC orvik_formats orvik_model orvik_mesh orvik_colour orvik_core plat_core)

  suite_add_test(orvik_hub_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/hub_support.h
      ${CMAKE_CURRENT_LIST_DIR}/tests/hub_editor_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/hub_frames_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/hub_skins_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/hub_mesh_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/hub_objects_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/hub_tracks_test.cpp
    LIBS orvik_hub)
endif()
