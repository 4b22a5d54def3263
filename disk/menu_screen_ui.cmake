list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/menu_screen_ui.cpp)
list(APPEND folder_libs dimoria_ui)
