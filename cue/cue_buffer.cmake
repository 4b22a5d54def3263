list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/cue_buffer.cpp)
list(APPEND folder_libs dimoria_data dimoria_platform)
dimoria_test(cue_buffer_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cue_buffer_test.cpp LIBS dimoria_cue)
