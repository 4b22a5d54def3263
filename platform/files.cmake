list(APPEND folder_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/critical_error.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/show_directory.cpp)
dimoria_test(files_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/files_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/critical_error_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/show_directory_test.cpp
  LIBS dimoria_platform)
