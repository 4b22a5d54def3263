list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/timer_table.cpp)
dimoria_test(timer_table_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/timer_table_test.cpp LIBS dimoria_data)
