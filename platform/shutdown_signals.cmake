list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/shutdown_signals.cpp)
dimoria_test(shutdown_signals_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shutdown_signals_test.cpp LIBS dimoria_platform)
