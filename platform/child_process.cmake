list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/child_process.cpp)
dimoria_test(child_process_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/child_process_test.cpp LIBS dimoria_platform)
