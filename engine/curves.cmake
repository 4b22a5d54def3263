list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/curves.cpp)
dimoria_test(curves_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/curves_test.cpp LIBS dimoria_engine)
