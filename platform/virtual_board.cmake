list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/virtual_board.cpp)
