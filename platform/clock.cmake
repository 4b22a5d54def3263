list(APPEND folder_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/clock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linux_clock.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/sim_clock.cpp)
dimoria_test(clock_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clock_test.cpp LIBS dimoria_platform)
