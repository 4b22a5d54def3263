list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/cue_display.cpp)
list(APPEND folder_libs dimoria_control)
dimoria_test(cue_display_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cue_display_test.cpp LIBS dimoria_cue)
list(APPEND folder_libs dimoria_ui)
