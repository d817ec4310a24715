# The model: its sections (skins, frames and scenes, poses, skin vertices, triangles),
# the model with its object tree, and motion tracks with the track file.
if(TARGET orvik_colour AND TARGET orvik_mesh)
  set(ORVIK_MODEL_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/src/MdlSect.cpp ${CMAKE_CURRENT_LIST_DIR}/src/MdlSect.h
    ${CMAKE_CURRENT_LIST_DIR}/src/MdlSkin.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/MdlFrames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/MdlObjects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/src/Mdl.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Mdl.h
    ${CMAKE_CURRENT_LIST_DIR}/src/Tracks.cpp ${CMAKE_CURRENT_LIST_DIR}/src/Tracks.h)
  add_library(orvik_model STATIC ${ORVIK_MODEL_SOURCES})
  target_include_directories(orvik_model PUBLIC ${CMAKE_CURRENT_LIST_DIR}/src)
  target_link_libraries(orvik_model PUBLIC orvik_core orvik_colour orvik_mesh plat_core)
endif()

if(TARGET orvik_model)
  suite_add_test(orvik_model_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/model_skin_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/model_frames_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/model_model_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/model_tracks_test.cpp
    LIBS orvik_model)
endif()

if(TARGET orvik_model)
  suite_add_bench(orvik_model_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/model_bench.cpp
    LIBS orvik_model)
endif()
