list(APPEND folder_sources ${CMAKE_CURRENT_SOURCE_DIR}/contact_firing.cpp)
list(APPEND folder_libs dimoria_data dimoria_platform)
dimoria_test(contact_firing_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/contact_firing_test.cpp LIBS dimoria_control)
