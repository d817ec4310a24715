# The model editor's software renderer (core, no Qt).
add_library(mirel_render STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MdlRend.cpp ${CMAKE_CURRENT_LIST_DIR}/MdlRend.h)
target_include_directories(mirel_render PUBLIC ${CMAKE_CURRENT_LIST_DIR})

suite_add_test(mirel_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/render_test.cpp
  LIBS mirel_render orvik_core)

# With the model library's colour maps: the renderer against real light tables.
if(TARGET orvik_colour)
  suite_add_test(mirel_render_colormap_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/render_colormap_test.cpp
    LIBS mirel_render orvik_colour)
endif()

suite_add_bench(mirel_render_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/render_bench.cpp
  LIBS mirel_render)
