list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/timer_starts.cpp)
dimoria_test(timer_starts_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timer_starts_test.cpp LIBS dimoria_control)
