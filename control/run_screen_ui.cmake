list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/run_screen_ui.cpp)
list(APPEND folder_libs dimoria_ui)
