list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/contact_scan.cpp)
dimoria_test(contact_scan_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/contact_scan_test.cpp LIBS dimoria_engine)
