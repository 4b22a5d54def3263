list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/draw_pieces.cpp)
list(APPEND folder_libs dimoria_ui)
