# Model library pictures and colour: palettes, colour maps, palette maps, the octree
# quantiser, the default palette, PCX pictures and the picture filer.
if(TARGET orvik_core)
  add_library(orvik_colour STATIC
    ${CMAKE_CURRENT_LIST_DIR}/src/WinGPal.cpp ${CMAKE_CURRENT_LIST_DIR}/src/WinGPal.h
    ${CMAKE_CURRENT_LIST_DIR}/src/WinGQuant.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/DefPal.cpp ${CMAKE_CURRENT_LIST_DIR}/src/DefPal.h
    ${CMAKE_CURRENT_LIST_DIR}/src/Pcx.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Pcx.h
    ${CMAKE_CURRENT_LIST_DIR}/src/BmpFiler.cpp ${CMAKE_CURRENT_LIST_DIR}/src/BmpFiler.h
    ${CMAKE_CURRENT_LIST_DIR}/src/QuakePalette.inc)
  target_include_directories(orvik_colour PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
  target_link_libraries(orvik_colour PUBLIC orvik_core plat_core PRIVATE JPEG::JPEG)

  suite_add_test(orvik_colour_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/colour_palette_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/colour_quantizer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/colour_pcx_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/colour_default_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/colour_filer_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/colour_damaged_test.cpp
    LIBS orvik_colour)
endif()

if(TARGET orvik_colour)
  suite_add_bench(orvik_colour_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/colour_bench.cpp
    LIBS orvik_colour)
endif()
