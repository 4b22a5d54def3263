list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/board_access.cpp)
dimoria_test(board_access_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/board_access_test.cpp LIBS dimoria_engine)
