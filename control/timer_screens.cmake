list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/timer_screens.cpp)
list(APPEND folder_libs dimoria_ui)
dimoria_test(timer_screens_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timer_screens_test.cpp LIBS dimoria_control)
