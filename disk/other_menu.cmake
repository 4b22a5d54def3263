list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/other_menu.cpp)
list(APPEND folder_libs dimoria_platform)
dimoria_test(other_menu_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/other_menu_test.cpp LIBS dimoria_disk)
