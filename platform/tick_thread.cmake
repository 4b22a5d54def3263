list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/tick_thread.cpp)
dimoria_test(tick_thread_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tick_thread_test.cpp LIBS dimoria_platform LABELS tsan)
