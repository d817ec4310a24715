# GIF writer of the model editor: the LZW coder and the GIF file model.
add_library(mirel_gif STATIC
  ${CMAKE_CURRENT_LIST_DIR}/GifCoder.cpp ${CMAKE_CURRENT_LIST_DIR}/GifCoder.h)
target_include_directories(mirel_gif PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mirel_gif PUBLIC plat_core)

suite_add_test(mirel_gif_coder_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gif_coder_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/gif_test_util.cpp
  LIBS mirel_gif)

# The GIF file model and the animation recorder need the model library's colour units.
if(TARGET orvik_colour)
  target_sources(mirel_gif PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GIF.cpp ${CMAKE_CURRENT_LIST_DIR}/GIF.h
    ${CMAKE_CURRENT_LIST_DIR}/GifRecorder.cpp ${CMAKE_CURRENT_LIST_DIR}/GifRecorder.h)
  target_link_libraries(mirel_gif PUBLIC orvik_colour)

  suite_add_test(mirel_gif_file_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/gif_file_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/gif_recorder_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/tests/gif_test_util.cpp
    LIBS mirel_gif)
endif()

# The encoder next to giflib's; giflib is linked by the benchmark only.
find_library(MIREL_GIF_GIFLIB gif)
find_path(MIREL_GIF_GIFLIB_INCLUDE gif_lib.h)
if(MIREL_GIF_GIFLIB AND MIREL_GIF_GIFLIB_INCLUDE)
  suite_add_bench(mirel_gif_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/gif_encoder_bench.cpp
    LIBS mirel_gif ${MIREL_GIF_GIFLIB})
  if(TARGET mirel_gif_bench)
    target_include_directories(mirel_gif_bench PRIVATE ${MIREL_GIF_GIFLIB_INCLUDE})
  endif()
endif()
