list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/run_screen.cpp)
list(APPEND folder_libs dimoria_engine dimoria_data dimoria_platform)
dimoria_test(run_screen_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/run_screen_test.cpp LIBS dimoria_control)
