list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/engine.cpp)
list(APPEND folder_libs dimoria_data dimoria_platform)
dimoria_test(engine_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_test.cpp LIBS dimoria_engine)
