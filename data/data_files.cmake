list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/data_files.cpp)
dimoria_test(data_files_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/data_files_test.cpp LIBS dimoria_data)
dimoria_fuzz(data_files_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/data_files_fuzz.cpp LIBS dimoria_data)
