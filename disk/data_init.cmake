list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/data_init.cpp)
list(APPEND folder_libs dimoria_data)
dimoria_test(data_init_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_init_test.cpp LIBS dimoria_disk)
dimoria_test(data_init_tick_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_init_tick_test.cpp LIBS dimoria_disk LABELS tsan)
