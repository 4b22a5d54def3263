list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/text_piece.cpp)
