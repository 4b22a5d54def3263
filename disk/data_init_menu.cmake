list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/data_init_menu.cpp)
dimoria_test(data_init_menu_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_init_menu_test.cpp LIBS dimoria_disk)
