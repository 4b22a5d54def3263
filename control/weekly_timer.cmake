list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/weekly_timer.cpp)
list(APPEND folder_libs dimoria_data)
dimoria_test(weekly_timer_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weekly_timer_test.cpp LIBS dimoria_control)
