# Model library meshes and small utilities: the mesh filer with its five mesh formats, the
# animation timer thread and the surface arithmetic (orvik_mesh, no Qt); the surface
# widget and tree-view state on Qt (orvik_widgets).
if(TARGET orvik_core)
  add_library(orvik_mesh STATIC
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshFiler.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshFiler.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshRead.h
    ${CMAKE_CURRENT_LIST_DIR}/src/Mesh3DS.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Mesh3DS.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshCAD.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshCAD.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshDXF.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshDXF.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshHRC.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshHRC.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshLWO.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshLWO.h
    ${CMAKE_CURRENT_LIST_DIR}/src/CtrlsEx.cpp ${CMAKE_CURRENT_LIST_DIR}/src/CtrlsEx.h
    ${CMAKE_CURRENT_LIST_DIR}/src/WinGSurfCore.cpp ${CMAKE_CURRENT_LIST_DIR}/src/WinGSurfCore.h)
  target_include_directories(orvik_mesh PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
  target_link_libraries(orvik_mesh PUBLIC orvik_core plat_core)
  find_package(Threads REQUIRED)
  target_link_libraries(orvik_mesh PUBLIC Threads::Threads)
endif()

# The Qt side: the zoomable bitmap surface, its containers and the tree-view state.
if(TARGET orvik_mesh AND TARGET orvik_qt)
  add_library(orvik_widgets STATIC
    ${CMAKE_CURRENT_LIST_DIR}/src/WinGSurf.cpp ${CMAKE_CURRENT_LIST_DIR}/src/WinGSurf.h
    ${CMAKE_CURRENT_LIST_DIR}/src/CtrlsExQt.cpp ${CMAKE_CURRENT_LIST_DIR}/src/CtrlsExQt.h)
  target_link_libraries(orvik_widgets PUBLIC orvik_mesh orvik_qt Qt6::Widgets)
endif()

if(TARGET orvik_mesh)
  suite_add_test(orvik_mesh_tests NO_UNITY
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_filer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_formats_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_damaged_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_utils_test.cpp
    LIBS orvik_mesh)
endif()

if(TARGET orvik_widgets)
  suite_add_test(orvik_widgets_tests GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_widgets_test.cpp
    LIBS orvik_widgets Qt6::Test)
endif()

if(TARGET orvik_mesh)
  suite_add_bench(orvik_mesh_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/mesh_bench.cpp
    LIBS orvik_mesh)
endif()
