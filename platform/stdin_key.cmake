list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/stdin_key.cpp)
dimoria_test(stdin_key_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/stdin_key_test.cpp LIBS dimoria_platform)
