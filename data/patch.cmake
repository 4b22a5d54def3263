list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/patch.cpp)
dimoria_test(patch_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/patch_test.cpp LIBS dimoria_data LABELS tsan)
