list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/weekly_timer_screen.cpp)
dimoria_test(weekly_timer_screen_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weekly_timer_screen_test.cpp LIBS dimoria_control)
