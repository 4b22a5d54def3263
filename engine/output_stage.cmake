list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/output_stage.cpp)
dimoria_test(output_stage_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/output_stage_test.cpp LIBS dimoria_engine)
