list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/timer_editor_keys.cpp)
dimoria_test(timer_editor_keys_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timer_editor_keys_test.cpp LIBS dimoria_control)
