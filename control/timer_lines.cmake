list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/timer_lines.cpp)
list(APPEND folder_libs dimoria_data dimoria_platform)
dimoria_test(timer_lines_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timer_lines_test.cpp LIBS dimoria_control)
