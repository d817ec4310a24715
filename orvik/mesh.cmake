# Model library meshes: the mesh filer with its five mesh formats (orvik_mesh, no Qt).
if(TARGET orvik_core)
  add_library(orvik_mesh STATIC
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshFiler.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshFiler.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshRead.h
    ${CMAKE_CURRENT_LIST_DIR}/src/Mesh3DS.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Mesh3DS.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshCAD.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshCAD.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshDXF.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshDXF.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshHRC.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshHRC.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MeshLWO.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MeshLWO.h)
  target_include_directories(orvik_mesh PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
  target_link_libraries(orvik_mesh PUBLIC orvik_core plat_core)
endif()

if(TARGET orvik_mesh)
  suite_add_test(orvik_mesh_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_filer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_formats_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/mesh_damaged_test.cpp
    LIBS orvik_mesh)
endif()
