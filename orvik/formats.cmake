# The model file formats: native (.mdo), Quake MDL, Quake II MD2 and mesh import into a model.
if(TARGET orvik_model)
  add_library(orvik_formats STATIC
    ${CMAKE_CURRENT_LIST_DIR}/src/MdlFiler.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MdlFiler.h)
  target_include_directories(orvik_formats PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
  target_link_libraries(orvik_formats PUBLIC orvik_model orvik_mesh orvik_colour orvik_core plat_core)

  suite_add_test(orvik_formats_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/formats_mdl_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/formats_md2_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/formats_damaged_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/formats_mesh_test.cpp
    LIBS orvik_formats)
endif()
