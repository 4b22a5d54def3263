list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/player.cpp)
